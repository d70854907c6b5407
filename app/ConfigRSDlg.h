#pragma once
// The serial settings dialog: edits the five keys of section [RS232] of the settings
// file, and nothing else. Its port list says what each port is; "Chercher le bloc" probes
// the ports that may hold a block (link/PortProbe.h), on threads of their own, and lists
// what each did; choosing a block found fills the port. Closing it ends the probe. Its texts are in the language of
// the current dictionary; the values it writes are the file's own (a parity shown as
// "Even" is written "Paire").
#include "link/PortEnumerator.h"
#include "link/PortProbe.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace ziv {

class IPrompt;

// The highest speed the field takes, in bauds.
inline constexpr int MaxLineSpeed = 4000000;
// True when text is a line speed: a whole number of bauds, digits only, 1 to MaxLineSpeed.
bool IsLineSpeed(const QString& text);

struct TConfigRSOptions {
    IPortEnumerator* Enumerator = nullptr; // the machine's ports when null
    TProbeOptions Probe;
    // Called before a probe: the tool's own link lets its port go, so that it can be probed.
    std::function<void()> ReleaseLink;
};

class TConfigRSDlg : public QDialog {
    Q_OBJECT
public:
    // Fills the five fields from the settings file at settingsPath; the status line under
    // the buttons names that file.
    TConfigRSDlg(const QString& settingsPath, IPrompt* prompt, QWidget* parent = nullptr,
                 const TConfigRSOptions& options = {});
    ~TConfigRSDlg() override;

    bool Probing() const { return probing_; }
    const std::vector<TProbeResult>& ProbeResults() const { return results_; }

    // Wide enough for a port's description and the window's title; the status line under
    // the buttons, below the fields, the port's details, the probe and the buttons.
    static constexpr int ClientWidth = 401;
    static constexpr int FieldsHeight = 384;
    static constexpr int StatusBarHeight = 20;

    void pbOkClick();
    void pbAnnulerClick();
    // Probes the ports that may hold a block; the list fills when every port has answered.
    void pbChercherBlocClick();
    // A block found chosen: its port goes in the field.
    void lbBlocsClick(QListWidgetItem* item);

    // The value the settings file gets for a field: the stored value of the choice shown,
    // or what was typed, as typed.
    static QString StoredValue(const QComboBox* combo);

public slots:
    void reject() override; // Escape is Cancel
    void done(int result) override; // closed either way: the probe ends

private:
    void ShowPortInfo(const QString& shown);
    // The five fields as the link would take them (the port typed, even unsaved).
    TLineSettings TypedLineSettings() const;
    void ProbeEnded(const std::vector<TProbeResult>& results, qint64 ms);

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
    QLabel* lbStatusBar_;
    QLabel* lbPortInfo_;
    QPushButton* pbChercherBloc_;
    QListWidget* lsBlocs_;
    TConfigRSOptions options_;
    std::unique_ptr<IPortEnumerator> ownEnumerator_;
    std::vector<TPortInfo> ports_;
    bool probing_ = false;
    std::vector<TProbeResult> results_;
    TPortProber* prober_ = nullptr;
};

} // namespace ziv
