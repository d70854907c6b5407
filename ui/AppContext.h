#pragma once
// What the windows of every mode share: the program document, the configuration, the serial
// link (null while there is none; replaced when the serial settings change), and the
// user-interface services. Owned by the main window; tests build their own.
#include "link/Host.h"
#include "link/Transfer.h"
#include "ui/Prompt.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ziv {

class TProgramme;
class TProgramDocument;
class TConfigSysteme;
class TLinkSession;
class TDico;
class IPortEnumerator;
class TStationRecords;
class TRecordSender;
class TReleaseGate;

// Gives a window's controls their texts from the dictionary.
class ITranslator {
public:
    virtual ~ITranslator() = default;
    virtual void TranslateControls(QWidget* window) = 0;
};

struct TAppContext {
    // The one program, as a document: the windows read the program from it and change it
    // only through it. Every window of a mode needs it.
    TProgramDocument* Document = nullptr;
    TConfigSysteme* Config = nullptr;
    TLinkSession* Link = nullptr; // null: the tool runs without a link
    ILinkHost* Host = nullptr;
    IPrompt* Prompt = nullptr;
    ITranslator* Translator = nullptr;
    const TDico* Dico = nullptr; // the texts of the settings file's language
    // Prints the technical file of the program; owner is the window that asked.
    std::function<void(QWidget* owner)> PrintTechnicalFile;
    // Shows the equation type chooser modally and gives the type it holds when closed.
    std::function<int(QWidget* owner)> ChooseEquationType;
    // The shell's description and connector dialogs, shown modally on prog; true when
    // closed with their validation.
    std::function<bool(TProgramme& prog, QWidget* owner)> EditDescription;
    std::function<bool(TProgramme& prog, QWidget* owner)> EditConnectors;
    TTransferOptions Transfer; // the download's pauses and log file (tests shorten the pauses)
    QString ExeDir; // the folder that holds Pictos/: the executable's, or the installed data folder
    QString SettingsPath; // the settings file in use: beside the executable, or the user's copy
    // The ports a flashing station's slots can be on: the machine's and the virtual blocks.
    std::function<QStringList()> StationPortChoices;
    // The machine's port list, watched for adapters unplugged and plugged back (null: none).
    IPortEnumerator* Ports = nullptr;
    // The station's database of flash records (null: none could be opened, the tool works
    // without), and the sender of its records to the factory's server (null: no server).
    TStationRecords* Records = nullptr;
    TRecordSender* Sender = nullptr;
    QString RecordServer; // the server's connection text, "" : none
    // The release gate of every way of flashing (null: none; it says itself whether the
    // settings ask for released programs).
    const TReleaseGate* Gate = nullptr;
    // Shows the history window of the records, modally, over owner.
    std::function<void(QWidget* owner)> ShowHistory;
};

} // namespace ziv
