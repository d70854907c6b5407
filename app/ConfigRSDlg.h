#pragma once
// The serial settings dialog: edits the five keys of section [RS232] of the settings
// file, and nothing else. It neither opens nor tests the port.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

namespace ziv {

class IPrompt;

class TConfigRSDlg : public QDialog {
    Q_OBJECT
public:
    // Fills the five fields from the settings file at settingsPath; the status line under
    // the buttons names that file.
    TConfigRSDlg(const QString& settingsPath, IPrompt* prompt, QWidget* parent = nullptr);

    QComboBox* cbPort() const { return cbPort_; }
    QComboBox* cbVitesse() const { return cbVitesse_; }
    QComboBox* cbBitsDonnees() const { return cbBitsDonnees_; }
    QComboBox* cbParite() const { return cbParite_; }
    QComboBox* cbBitsArret() const { return cbBitsArret_; }
    QPushButton* pbOk() const { return pbOk_; }
    QPushButton* pbAnnuler() const { return pbAnnuler_; }
    QLabel* StatusBar() const { return statusBar_; }

    // The status line under the buttons, below the 161 x 250 pixels of the fields.
    static constexpr int StatusBarHeight = 20;

    void pbOkClick();
    void pbAnnulerClick();

    // The ports offered: COM1 to COM4, then the serial ports found on this machine, then
    // the virtual block.
    static QStringList PortChoices();

public slots:
    void reject() override; // Escape is Cancel

private:
    QComboBox* AddField(const char* name, const QString& label, int row, const QStringList& choices,
                        const QString& value);

    QString settingsPath_;
    IPrompt* prompt_;
    QComboBox* cbPort_;
    QComboBox* cbVitesse_;
    QComboBox* cbBitsDonnees_;
    QComboBox* cbParite_;
    QComboBox* cbBitsArret_;
    QPushButton* pbAnnuler_;
    QPushButton* pbOk_;
    QLabel* statusBar_;
};

} // namespace ziv
