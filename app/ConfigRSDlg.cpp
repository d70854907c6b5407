#include "app/ConfigRSDlg.h"
#include "ui/WindowStyle.h"

#include "app/LinkFactory.h"
#include "model/Dictionary.h"
#include "model/IniFile.h"
#include "model/Text.h"
#include "paths/InstallPaths.h"
#include "ui/Prompt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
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

QStringList TConfigRSDlg::PortChoices()
{
    QStringList ports;
#ifdef Q_OS_WIN
    ports << QStringLiteral("COM1") << QStringLiteral("COM2") << QStringLiteral("COM3") << QStringLiteral("COM4");
#endif
    QStringList found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        found << info.portName(); // "COM5", as the first four are written
#else
        found << info.systemLocation(); // "/dev/ttyUSB0"
#endif
    }
    found.sort();
    for (const QString& p : found)
        if (!ports.contains(p))
            ports << p;
    const QString virtualPort = VirtualBlockPortName();
    if (!virtualPort.isEmpty() && !ports.contains(virtualPort))
        ports << virtualPort;
    return ports;
}

QString TConfigRSDlg::StoredValue(const QComboBox* combo)
{
    const QString shown = combo->currentText();
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == shown)
            return combo->itemData(i).toString();
    return shown;
}

TConfigRSDlg::TConfigRSDlg(const QString& settingsPath, IPrompt* prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , settingsPath_(settingsPath)
    , prompt_(prompt)
{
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
    cbPort_ = AddField("cbPort", DicoText("ConfigRSPort", "Port :"), 0, same(PortChoices()), port);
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

    const int buttonWidth = ClientWidth - 16;
    pbAnnuler_ = new QPushButton(DicoText("ConfigRSAnnuler", "Annuler"), this);
    pbAnnuler_->setObjectName(QStringLiteral("pbAnnuler"));
    pbAnnuler_->setGeometry(8, 152, buttonWidth, 41);
    pbAnnuler_->setAutoDefault(false);
    connect(pbAnnuler_, &QPushButton::clicked, this, &TConfigRSDlg::pbAnnulerClick);

    pbOk_ = new QPushButton(DicoText("ConfigRSOk", "OK"), this);
    pbOk_->setObjectName(QStringLiteral("pbOk"));
    pbOk_->setGeometry(8, 200, buttonWidth, 41);
    pbOk_->setDefault(true);
    connect(pbOk_, &QPushButton::clicked, this, &TConfigRSDlg::pbOkClick);

    // Which settings file these values come from and go to: beside the executable, or the
    // user's copy when the tool is installed. The narrow line shows the path shortened in
    // the middle; the tooltip gives it whole.
    statusBar_ = new QLabel(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setGeometry(0, FieldsHeight, ClientWidth, StatusBarHeight);
    statusBar_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    statusBar_->setAutoFillBackground(true);
    QPalette barPal = statusBar_->palette();
    barPal.setColor(QPalette::Window, QColor(240, 240, 240));
    statusBar_->setPalette(barPal);
    QFont small = statusBar_->font();
    small.setPointSizeF(small.pointSizeF() > 0 ? small.pointSizeF() * 0.85 : 8);
    statusBar_->setFont(small);
    statusBar_->setText(ShortPath(settingsPath_, QFontMetrics(small), ClientWidth - 8));
    statusBar_->setToolTip(
        DicoText("BulleFichierReglages", "Fichier de réglages : %1", QDir::toNativeSeparators(settingsPath_)));
    statusBar_->setIndent(3);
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

void TConfigRSDlg::pbOkClick()
{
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
