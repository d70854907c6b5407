#include "app/ConfigRSDlg.h"
#include "link/PortName.h"
#include "ui/WindowStyle.h"

#include "app/LinkFactory.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "paths/InstallPaths.h"
#include "ui/Prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPortInfo>
#include <algorithm>

namespace ziv {

namespace {

constexpr int kRowTop = 10;
constexpr int kRowStep = 28;

// A path shortened to width: the file name whole, its folder cut short at its end.
QString ShortPath(const QString& path, const QFontMetrics& metrics, int width)
{
    const QString shown = DisplayPath(path);
    if (metrics.horizontalAdvance(shown) <= width)
        return shown;
    const int cut = shown.lastIndexOf(QDir::separator());
    if (cut < 0)
        return metrics.elidedText(shown, Qt::ElideMiddle, width);
    const QString name = shown.mid(cut);
    const int room = width - metrics.horizontalAdvance(name);
    if (room < metrics.horizontalAdvance(QStringLiteral("~…")))
        return metrics.elidedText(shown, Qt::ElideLeft, width);
    return metrics.elidedText(shown.left(cut), Qt::ElideRight, room) + name;
}

} // namespace

QString TConfigRSDlg::StoredValue(const QComboBox* combo)
{
    const QString shown = combo->currentText();
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == shown)
            return combo->itemData(i).toString();
    return PortOfShownName(shown); // "Virtual block 3" typed is BLOC-VIRTUEL-3; other texts as typed
}

TConfigRSDlg::TConfigRSDlg(const QString& settingsPath, IPrompt* prompt, QWidget* parent,
                           const TConfigRSOptions& options)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , settingsPath_(settingsPath)
    , prompt_(prompt)
    , options_(options)
{
    if (!options_.Enumerator) {
        ownEnumerator_ = SystemPortEnumerator();
        options_.Enumerator = ownEnumerator_.get();
    }
    ports_ = options_.Enumerator->Ports();
    setObjectName(QStringLiteral("ConfigRSDlg"));
    setWindowTitle(DicoText("TitreConfigRS", "Config RS232"));
    setFixedSize(ClientWidth, FieldsHeight + StatusBarHeight);
    FillBackground(this, clSkyBlue);

    const TIniFile ini(settingsPath_);
    auto value = [&ini](const char* key, const char* def) { return FromCp1252(ini.ReadString("RS232", key, def)); };
    // Read in this order: PORT, VITESSE, BITSDONNEES, PARITE, BITSARRET.
    const QString port = value("PORT", "COM1");
    const QString vitesse = value("VITESSE", "9600");
    const QString bitsDonnees = value("BITSDONNEES", "7");
    const QString parite = value("PARITE", "Paire");
    const QString bitsArret = value("BITSARRET", "1");

    // Values shown as the file holds them.
    auto same = [](const QStringList& values) {
        QList<std::pair<QString, QString>> choices;
        for (const QString& v : values)
            choices.append({v, v});
        return choices;
    };
    // The virtual block shown in the window's language, kept under its port name.
    QList<std::pair<QString, QString>> portChoices;
    for (const QString& p : PortChoices(options_.Enumerator))
        portChoices.append({p, ShownPortName(p)});
    cbPort_ = AddField("cbPort", DicoText("ConfigRSPort", "Port :"), 0, portChoices, port);
    // Each port says what it is in its tooltip, and the current one under the fields. (A
    // change of the current item's data puts its text in the field: the value read stays.)
    const QString portShown = cbPort_->currentText();
    for (int i = 0; i < cbPort_->count(); ++i) {
        const std::string name = ToCp1252(cbPort_->itemData(i).toString());
        if (const TPortInfo* info = FindPort(ports_, name))
            cbPort_->setItemData(i, DescribePortInFull(*info, ports_), Qt::ToolTipRole);
        else if (cbPort_->itemData(i).toString() == VirtualBlockPortName())
            cbPort_->setItemData(i, DicoText("PortBlocVirtuel", "bloc virtuel, dans l'outil"), Qt::ToolTipRole);
    }
    cbPort_->setEditText(portShown);
    cbPort_->lineEdit()->setCursorPosition(0);
    cbVitesse_ = AddField("cbVitesse", DicoText("ConfigRSVitesse", "Vitesse :"), 1,
                          same({"75", "110", "134", "150", "300", "600", "1200", "1800", "2400", "4800", "7200", "9600",
                                "14400", "19200", "38400", "57600", "115200"}),
                          vitesse);
    cbBitsDonnees_ = AddField("cbBitsDonnees", DicoText("ConfigRSBitsDonnees", "Bits de donées :"), 2,
                              same({"4", "5", "6", "7", "8"}), bitsDonnees);
    // The parities are written in the file in French whatever the language shown.
    cbParite_ = AddField("cbParite", DicoText("ConfigRSParite", "Parité :"), 3,
                         {{QStringLiteral("Paire"), DicoText("ParitePaire", "Paire")},
                          {QStringLiteral("Impaire"), DicoText("PariteImpaire", "Impaire")},
                          {QStringLiteral("Aucune"), DicoText("PariteAucune", "Aucune")},
                          {QStringLiteral("Marque"), DicoText("PariteMarque", "Marque")},
                          {QStringLiteral("Espace"), DicoText("PariteEspace", "Espace")}},
                         parite);
    cbBitsArret_ =
        AddField("cbBitsArret", DicoText("ConfigRSBitsArret", "Bits d'arrêt :"), 4, same({"1", "1.5", "2"}), bitsArret);
    // The port list may hold device paths longer than the field: it opens as wide as the
    // longest.
    int widest = cbPort_->width();
    for (int i = 0; i < cbPort_->count(); ++i)
        widest = std::max(widest, cbPort_->fontMetrics().horizontalAdvance(cbPort_->itemText(i)) + 24);
    cbPort_->view()->setMinimumWidth(widest);

    // What the port in the field is (description, USB identifiers, connector, stable name,
    // a warning when another adapter has the same name).
    lbPortInfo_ = new QLabel(this);
    lbPortInfo_->setObjectName(QStringLiteral("lPortInfo"));
    lbPortInfo_->setGeometry(8, 150, ClientWidth - 16, 64);
    lbPortInfo_->setWordWrap(true);
    lbPortInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbPortInfo_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QFont infoFont = lbPortInfo_->font();
    infoFont.setPointSizeF(infoFont.pointSizeF() > 0 ? infoFont.pointSizeF() * 0.85 : 8);
    lbPortInfo_->setFont(infoFont);
    connect(cbPort_, &QComboBox::currentTextChanged, this, &TConfigRSDlg::ShowPortInfo);
    ShowPortInfo(cbPort_->currentText());

    pbChercherBloc_ = new QPushButton(DicoText("ConfigRSChercherBloc", "Chercher le bloc"), this);
    pbChercherBloc_->setObjectName(QStringLiteral("pbChercherBloc"));
    pbChercherBloc_->setGeometry(8, 220, ClientWidth - 16, 27);
    pbChercherBloc_->setAutoDefault(false);
    pbChercherBloc_->setToolTip(DicoText("BulleChercherBloc",
                                         "Envoie l'identification aux adaptateurs USB et au port configuré, tous "
                                         "à la fois, et dit lesquels portent un bloc"));
    connect(pbChercherBloc_, &QPushButton::clicked, this, &TConfigRSDlg::pbChercherBlocClick);

    lsBlocs_ = new QListWidget(this);
    lsBlocs_->setObjectName(QStringLiteral("lbBlocs"));
    lsBlocs_->setGeometry(8, 251, ClientWidth - 16, 80);
    lsBlocs_->setFont(infoFont);
    connect(lsBlocs_, &QListWidget::itemClicked, this, &TConfigRSDlg::lbBlocsClick);
    connect(lsBlocs_, &QListWidget::itemActivated, this, &TConfigRSDlg::lbBlocsClick);

    const int buttonWidth = (ClientWidth - 24) / 2;
    pbAnnuler_ = new QPushButton(DicoText("ConfigRSAnnuler", "Annuler"), this);
    pbAnnuler_->setObjectName(QStringLiteral("pbAnnuler"));
    pbAnnuler_->setGeometry(8, 337, buttonWidth, 41);
    pbAnnuler_->setAutoDefault(false);
    connect(pbAnnuler_, &QPushButton::clicked, this, &TConfigRSDlg::pbAnnulerClick);

    pbOk_ = new QPushButton(DicoText("ConfigRSOk", "OK"), this);
    pbOk_->setObjectName(QStringLiteral("pbOk"));
    pbOk_->setGeometry(16 + buttonWidth, 337, buttonWidth, 41);
    pbOk_->setDefault(true);
    connect(pbOk_, &QPushButton::clicked, this, &TConfigRSDlg::pbOkClick);

    // Which settings file these values come from and go to: beside the executable, or the
    // user's copy when the tool is installed. The narrow line shows the path shortened in
    // the middle; the tooltip gives it whole.
    lbStatusBar_ = new QLabel(this);
    lbStatusBar_->setObjectName(QStringLiteral("StatusBar"));
    lbStatusBar_->setGeometry(0, FieldsHeight, ClientWidth, StatusBarHeight);
    lbStatusBar_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lbStatusBar_->setAutoFillBackground(true);
    QPalette barPal = lbStatusBar_->palette();
    barPal.setColor(QPalette::Window, QColor(240, 240, 240));
    lbStatusBar_->setPalette(barPal);
    QFont small = lbStatusBar_->font();
    small.setPointSizeF(small.pointSizeF() > 0 ? small.pointSizeF() * 0.85 : 8);
    lbStatusBar_->setFont(small);
    lbStatusBar_->setText(ShortPath(settingsPath_, QFontMetrics(small), ClientWidth - 8));
    lbStatusBar_->setToolTip(
        DicoText("BulleFichierReglages", "Fichier de réglages : %1", QDir::toNativeSeparators(settingsPath_)));
    lbStatusBar_->setIndent(3);

    prober_ = new TPortProber(this);
    connect(prober_, &TPortProber::Finished, this, &TConfigRSDlg::ProbeEnded);
}

TConfigRSDlg::~TConfigRSDlg() = default;

void TConfigRSDlg::done(int result)
{
    // Closed, the dialog no longer looks for the block: the probes end at their next exchange.
    prober_->Cancel();
    QDialog::done(result);
}

void TConfigRSDlg::ShowPortInfo(const QString& shown)
{
    const std::string name = ToCp1252(shown);
    if (const TPortInfo* info = FindPort(ports_, name))
        lbPortInfo_->setText(DescribePortInFull(*info, ports_));
    else if (PortOfShownName(shown) == VirtualBlockPortName())
        lbPortInfo_->setText(DicoText("PortBlocVirtuel", "bloc virtuel, dans l'outil"));
    else
        lbPortInfo_->setText(shown.isEmpty() ? QString()
                                             : DicoText("PortNonListe",
                                                        "%1 : pas dans la liste des ports de "
                                                        "cet ordinateur",
                                                        shown));
}

void TConfigRSDlg::pbChercherBlocClick()
{
    if (probing_)
        return;
    // The port the tool's link holds is probed like the others: the link lets it go first.
    if (options_.ReleaseLink)
        options_.ReleaseLink();
    ports_ = options_.Enumerator->Ports();
    // The port and the line as the fields give them now, saved or not.
    const TLineSettings line = TypedLineSettings();
    const std::vector<std::string> names = PortsToProbe(ports_, line.Port);
    probing_ = true;
    pbChercherBloc_->setEnabled(false);
    lsBlocs_->clear();
    lsBlocs_->addItem(DicoText("SondeEnCours", "Recherche du bloc sur %1 port(s) ...", int(names.size())));
    // The ports are probed on threads of their own: the window does not wait.
    prober_->Start(names, line, options_.Probe);
}

void TConfigRSDlg::ProbeEnded(const std::vector<TProbeResult>& results, qint64 ms)
{
    probing_ = false;
    results_ = results;
    pbChercherBloc_->setEnabled(true);
    lsBlocs_->clear();
    // The blocks first: choosing one fills the port; then what the others did.
    std::vector<TProbeResult> sorted = results;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TProbeResult& a, const TProbeResult& b) {
        return (a.Verdict == TProbeVerdict::Block) > (b.Verdict == TProbeVerdict::Block);
    });
    int blocks = 0;
    for (const TProbeResult& r : sorted) {
        auto* item =
            new QListWidgetItem(DicoText("SondeLigne", "%1 : %2", ShownPortName(r.Port), ProbeResultText(r)), lsBlocs_);
        item->setData(Qt::UserRole, FromCp1252(r.Port));
        if (r.Verdict == TProbeVerdict::Block) {
            ++blocks;
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setToolTip(DicoText("BulleChoisirBloc", "Cliquer pour prendre ce port"));
        } else {
            item->setFlags(Qt::ItemIsEnabled);
        }
    }
    if (results.empty())
        lsBlocs_->addItem(
            DicoText("SondeAucunPort", "Aucun port à sonder : pas d'adaptateur USB ni de port configuré."));
    else if (blocks == 0)
        lsBlocs_->insertItem(0, DicoText("SondeAucunBloc", "Aucun bloc trouvé sur les ports sondés."));
    if (!results.empty()) {
        auto* summary = new QListWidgetItem(
            DicoText("SondeDuree", "%1 port(s) sondé(s) en %2 ms", int(results.size()), ms), lsBlocs_);
        summary->setFlags(Qt::ItemIsEnabled);
        summary->setForeground(Qt::darkGray);
    }
}

void TConfigRSDlg::lbBlocsClick(QListWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsSelectable) || item->data(Qt::UserRole).toString().isEmpty())
        return;
    cbPort_->setEditText(ShownPortName(item->data(Qt::UserRole).toString()));
    cbPort_->lineEdit()->setCursorPosition(0);
}

QComboBox* TConfigRSDlg::AddField(const char* name, const QString& label, int row,
                                  const QList<std::pair<QString, QString>>& choices, const QString& value)
{
    const int top = kRowTop + row * kRowStep;
    auto* caption = new QLabel(label, this);
    caption->setObjectName(QStringLiteral("l") + QLatin1String(name).mid(2));
    // The labels have 80 pixels before the fields: a font too wide for that is drawn smaller.
    QFont f = caption->font();
    const int fullSize = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    for (int size = fullSize; size > 8 && QFontMetrics(f).horizontalAdvance(label) > 78; --size) {
        f.setPixelSize(size - 1);
        caption->setFont(f);
    }
    caption->setGeometry(8, top + 2, 80, 17);

    auto* combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(name));
    combo->setGeometry(88, top, ClientWidth - 88 - 8, 21);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // What the user types is saved as typed: no inline completion turning "12" into "1200"
    // (and taking the Enter meant for OK).
    combo->setCompleter(nullptr);
    QString shown = value;
    for (const auto& [stored, text] : choices) {
        combo->addItem(text, stored);
        if (stored == value)
            shown = text;
    }
    // The value stands in the field as read, whether or not it is one of the choices.
    combo->setEditText(shown);
    // A long name (a device path) shows from its start.
    combo->lineEdit()->setCursorPosition(0);
    combo->setToolTip(shown);
    connect(combo, &QComboBox::currentTextChanged, combo, &QComboBox::setToolTip);
    caption->setBuddy(combo);
    return combo;
}

bool IsLineSpeed(const QString& text)
{
    bool number = false;
    const qlonglong baud = text.toLongLong(&number);
    // Digits only: no sign, no blank, no decimal mark.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    return number && digits && baud >= 1 && baud <= MaxLineSpeed;
}

TLineSettings TConfigRSDlg::TypedLineSettings() const
{
    TLineSettings line;
    line.Port = ToCp1252(StoredValue(cbPort_).trimmed());
    line.Parity = ToCp1252(StoredValue(cbParite_));
    line.Speed = ToCp1252(StoredValue(cbVitesse_));
    line.DataBits = ToCp1252(StoredValue(cbBitsDonnees_));
    line.StopBits = ToCp1252(StoredValue(cbBitsArret_));
    // A speed that is none is not given to the ports: the probe uses the usual one.
    if (!IsLineSpeed(StoredValue(cbVitesse_)))
        line.Speed = TLineSettings().Speed;
    return line;
}

void TConfigRSDlg::pbOkClick()
{
    // A speed must be a number of bauds: any other text would be saved and then refused by
    // the port, or taken for another speed. The dialog stays open, nothing is written.
    const QString speed = StoredValue(cbVitesse_);
    if (!IsLineSpeed(speed)) {
        if (prompt_)
            prompt_->MessageBox(DicoText("TitreConfigRS", "Config RS232"),
                                DicoText("VitesseInvalide",
                                         "La vitesse « %1 » n'est pas une vitesse de ligne : donnez un nombre de "
                                         "bauds, de 1 à %2 (par exemple 9600). Rien n'est enregistré.",
                                         speed, MaxLineSpeed),
                                BoxStyle::Warning);
        cbVitesse_->setFocus();
        cbVitesse_->lineEdit()->selectAll();
        return;
    }
    const std::pair<const char*, QComboBox*> fields[] = {
        {"PORT", cbPort_},     {"VITESSE", cbVitesse_},     {"BITSDONNEES", cbBitsDonnees_},
        {"PARITE", cbParite_}, {"BITSARRET", cbBitsArret_},
    };
    for (const auto& [key, combo] : fields) {
        QString error;
        if (!WriteIniString(settingsPath_, "RS232", key, ToCp1252(StoredValue(combo)), &error)) {
            // The keys after the first failure are not written; the caller reopens the link
            // from what the file holds.
            if (prompt_)
                prompt_->MessageBox(DicoText("TitreConfigRS", "Config RS232"), error, BoxStyle::Error);
            break;
        }
    }
    accept();
}

void TConfigRSDlg::pbAnnulerClick() { QDialog::reject(); }

void TConfigRSDlg::reject() { pbAnnulerClick(); }

} // namespace ziv
