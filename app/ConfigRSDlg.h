#pragma once
// The serial settings dialog: edits the five keys of section [RS232] of the settings
// file, and nothing else. It neither opens nor tests the port. Its texts are in the
// language of the current dictionary; the values it writes are the file's own (a parity
// shown as "Even" is written "Paire").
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

    // Wide enough for a device path and the window's title; the status line under the
    // buttons, below the 250 pixels of the fields.
    static constexpr int ClientWidth = 281;
    static constexpr int FieldsHeight = 250;
    static constexpr int StatusBarHeight = 20;

    void pbOkClick();
    void pbAnnulerClick();

    // The ports offered: the serial ports found on this machine, then the virtual block;
    // on Windows COM1 to COM4 come first, as they always did.
    static QStringList PortChoices();
    // The value the settings file gets for a field: the stored value of the choice shown,
    // or what was typed, as typed.
    static QString StoredValue(const QComboBox* combo);

public slots:
    void reject() override; // Escape is Cancel

private:
    // choices: the values as the file holds them, each with the text shown for it.
    QComboBox* AddField(const char* name, const QString& label, int row,
                        const QList<std::pair<QString, QString>>& choices, const QString& value);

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
