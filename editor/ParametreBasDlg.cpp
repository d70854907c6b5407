/*
 * Builds and runs the low-level parameters dialog. The constructor lays out the output mask check
 * boxes and the numeric edits for timers, signals, thresholds and other values, and fills fields_,
 * which ties each edit to its parameter key and the name its messages use. FillControls then loads
 * every control from the program. While the dialog is open, the event filter keeps the edits to
 * digits. pbValiderClick checks all fourteen numeric edits first, then writes every parameter back
 * and accepts, so a refused entry leaves the program untouched.
 */
#include "editor/ParametreBasDlg.h"
#include "ui/WindowStyle.h"

#include "model/Dictionary.h"
#include "model/Programme.h"
#include "model/Text.h"
#include "ui/Prompt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace ziv {

namespace {

// The same caption titles the window and every warning that pbValiderClick shows.
QString Caption() { return DicoText("TitreParametreBas", "Paramétrage bas niveau du bloc"); }

QGroupBox* Group(QWidget* parent, const QString& title, const QRect& geometry, const QColor& colour)
{
    return MakeGroup(parent, nullptr, title, geometry, colour);
}

// Labels default to 60 by 21 pixels; callers widen them for longer units or for two-line texts.
QLabel* Label(QWidget* parent, const QString& text, int x, int y, int w = 60, int h = 21)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// Stand-in for the shipped picture of the two signals the block produces, each a square
// wave whose high and low times are the parameters beside the picture.
QPixmap SignalsPicture()
{
    // Draws two square waves in a bordered 200 by 50 picture, each named on the left, with H and L
    // written under its first high and low stretch.
    QPixmap pix(200, 50);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, 0, 199, 49);
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    // Each wave starts low at x 36, rises to top + 2 for high pixels, falls to top + 14 for low
    // pixels, and repeats up to x 194. For Sig 0 (24 high, 16 low) it rises at 36, 76, 116 and 156
    // and falls at 60, 100, 140 and 180.
    auto wave = [&p](int top, int high, int low, const char* name) {
        const int hi = top + 2, lo = top + 14;
        p.setPen(QPen(Qt::black, 1));
        p.drawText(QRect(3, top, 30, 18), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(name));
        int x = 36;
        QPolygon line;
        line << QPoint(x, lo);
        while (x < 194) {
            // std::min clips the last stretch at x 194 so the line stays inside the frame; the
            // break after a high stretch keeps a low step from being drawn past the end.
            line << QPoint(x, hi) << QPoint(std::min(x + high, 194), hi);
            x += high;
            if (x >= 194)
                break;
            line << QPoint(x, lo) << QPoint(std::min(x + low, 194), lo);
            x += low;
        }
        p.setPen(QPen(QColor(0, 0, 255), 2));
        p.drawPolyline(line);
        p.setPen(QPen(Qt::black, 1));
        // The H and L marks sit under the first period only, each centred over its stretch's
        // width.
        p.drawText(QRect(36, lo + 1, high, 9), Qt::AlignCenter, QStringLiteral("H"));
        p.drawText(QRect(36 + high, lo + 1, low, 9), Qt::AlignCenter, QStringLiteral("L"));
    };
    wave(2, 24, 16, "Sig 0");
    wave(26, 16, 30, "Sig 1");
    return pix;
}

} // namespace

TParametreBasDlg::TParametreBasDlg(TProgramme& prog, IPrompt& prompt, QWidget* parent, const QString& exeDir)
    : QDialog(parent)
    , prog_(prog)
    , prompt_(prompt)
{
    setObjectName("ParametreBasDlg");
    setWindowTitle(Caption());
    setFixedSize(634, 602);
    FillBackground(this, clSkyBlue);

    // Outputs: one row of eight boxes per mask, Pow1 on the left.
    QGroupBox* gbSorties = Group(this, DicoText("ParamSorties", "Sorties :"), QRect(8, 4, 618, 252), clCream);
    gbSorties->setObjectName("gbSorties");
    // Each mask group is 72 pixels tall, and the groups are stacked 77 apart from y 20, so all
    // three fit in the 252-pixel Sorties box. The array pointers let AddMaskRow fill the member
    // arrays.
    const struct {
        QString title;
        const char* prefix;
        const char* name;
        std::array<QCheckBox*, 8>* boxes;
    } masks[] = {
        {DicoText("ParamDetectCO", "Détection de charge ouverte :"), "cbDetectCOPow", "gbDetectCO", &ckDetectCOPow},
        {DicoText("ParamPermanentes", "Permanentes :"), "cbPermPow", "gbPerm", &ckPermPow},
        {DicoText("ParamDetectPb", "Détection de problème commande :"), "cbDetectPbPow", "gbDetectPb", &ckDetectPbPow},
    };
    for (int i = 0; i < 3; ++i) {
        QGroupBox* box = Group(gbSorties, masks[i].title, QRect(8, 20 + i * 77, 602, 72), clMoneyGreen);
        box->setObjectName(masks[i].name);
        AddMaskRow(box, masks[i].prefix, *masks[i].boxes);
    }

    QGroupBox* gbTempo =
        Group(this, DicoText("ParamTemporisations", "Temporisations :"), QRect(8, 262, 200, 154), clCream);
    gbTempo->setObjectName("gbTemporisations");
    // Temp1 and Temp2 count in tenths of a second and Temp3 in seconds; only Temp4's unit text
    // comes from the dictionary.
    const QString tempoUnits[] = {QStringLiteral("x 100ms"), QStringLiteral("x 100ms"), QStringLiteral("x 1s"),
                                  DicoText("ParamUniteMinuteTemp4", "x 1m")};
    QLineEdit** tempos[] = {&edTemp1, &edTemp2, &edTemp3, &edTemp4};
    for (int i = 0; i < 4; ++i) {
        const int y = 26 + i * 31;
        // The object names come out as eTemp1 to eTemp4, with the same e prefix as the other
        // edits.
        const QByteArray name = "Temp" + QByteArray::number(i + 1);
        Label(gbTempo, DicoText("ParamTemp", "Temp%1", i + 1), 14, y, 50);
        *tempos[i] = AddEdit(gbTempo, ("e" + name).constData(), 68, y);
        Label(gbTempo, tempoUnits[i], 124, y, 70);
    }

    QGroupBox* gbSignaux = Group(this, DicoText("ParamSignaux", "Signaux :"), QRect(216, 262, 410, 154), clCream);
    gbSignaux->setObjectName("gbSignaux");
    const struct {
        const char* title;
        const char* unit;
        QLineEdit** high;
        QLineEdit** low;
        const char* highName;
        const char* lowName;
    } signals_[] = {
        {"Signal 0", "x 1ms", &edSig0H, &edSig0L, "eSig0H", "eSig0L"},
        {"Signal 1", "x 8ms", &edSig1H, &edSig1L, "eSig1H", "eSig1L"},
    };
    // Signal 0 and Signal 1 each get a 193-pixel group, placed side by side 201 apart. The group
    // title comes from the dictionary with the index as its argument, and both unit labels repeat
    // that signal's scale.
    for (int i = 0; i < 2; ++i) {
        QGroupBox* box =
            Group(gbSignaux, DicoText("ParamSignal", "Signal %1", i), QRect(8 + i * 201, 18, 193, 74), clMoneyGreen);
        box->setObjectName(i == 0 ? "gbSignal0" : "gbSignal1");
        Label(box, DicoText("ParamHigh", "High"), 12, 20, 40);
        *signals_[i].high = AddEdit(box, signals_[i].highName, 56, 20);
        Label(box, QString::fromUtf8(signals_[i].unit), 112, 20, 70);
        Label(box, DicoText("ParamLow", "Low"), 12, 46, 40);
        *signals_[i].low = AddEdit(box, signals_[i].lowName, 56, 46);
        Label(box, QString::fromUtf8(signals_[i].unit), 112, 46, 70);
    }
    auto* imSignaux = new QLabel(gbSignaux);
    imSignaux->setObjectName("imSignaux");
    imSignaux->setGeometry(105, 98, 200, 50);
    // The picture file is looked for under exeDir, or under the application folder when exeDir is
    // empty. A missing or unreadable file gives a null pixmap, and the drawn picture is used
    // instead.
    const QPixmap shipped((exeDir.isEmpty() ? QCoreApplication::applicationDirPath() : exeDir) +
                          QStringLiteral("/Pictos/Signaux.bmp"));
    imSignaux->setPixmap(shipped.isNull() ? SignalsPicture() : shipped);

    QGroupBox* gbSeuils = Group(this, DicoText("ParamSeuils", "Seuils :"), QRect(8, 422, 200, 122), clCream);
    gbSeuils->setObjectName("gbSeuils");
    QLineEdit** seuils[] = {&edSeuil1, &edSeuil2, &edSeuil3};
    for (int i = 0; i < 3; ++i) {
        const int y = 24 + i * 31;
        const QByteArray name = "Seuil" + QByteArray::number(i + 1);
        Label(gbSeuils, DicoText("ParamSeuil", "Seuil%1", i + 1), 14, y, 50);
        *seuils[i] = AddEdit(gbSeuils, ("e" + name).constData(), 68, y);
        Label(gbSeuils, QStringLiteral("x 0.1V"), 124, y, 70);
    }

    QGroupBox* gbAutres =
        Group(this, DicoText("ParamAutres", "Autres paramètres :"), QRect(216, 422, 258, 122), clCream);
    gbAutres->setObjectName("gbAutres");
    // A dictionary entry can hold a backslash and an n as two characters. replace turns them into
    // a real line break, so the label splits over its 30-pixel height like the built-in default.
    Label(gbAutres, DicoText("ParamNoProg", "N°\nProg").replace(QStringLiteral("\\n"), QStringLiteral("\n")), 12, 20,
          80, 30);
    edNoProg = AddEdit(gbAutres, "eNoProg", 96, 24);
    Label(gbAutres,
          DicoText("ParamTpsAvCoupure", "Temps avant\nCoupure").replace(QStringLiteral("\\n"), QStringLiteral("\n")),
          12, 54, 80, 30);
    edTpsAvCoupure = AddEdit(gbAutres, "eTpsAvCoupure", 96, 58);
    Label(gbAutres, DicoText("ParamUniteMinute", "x 1mn"), 152, 58, 60);
    Label(gbAutres, DicoText("ParamK11", "K11\n(Libre)").replace(QStringLiteral("\\n"), QStringLiteral("\n")), 12, 88,
          80, 30);
    edK11 = AddEdit(gbAutres, "eK11", 96, 92);

    QGroupBox* gbInfo = Group(this, DicoText("ParamInformations", "Informations"), QRect(482, 422, 144, 122), clCream);
    gbInfo->setObjectName("gbInformations");
    Label(gbInfo, DicoText("ParamNbEquation", "Nombre d'équation"), 12, 30, 124);
    // The equation count is for display only: it is read-only and outside the tab order.
    // pbValiderClick writes K01 from the program's own equation count, never from this text.
    edNbEquation = new QLineEdit(gbInfo);
    edNbEquation->setObjectName("eNbEquation");
    edNbEquation->setGeometry(12, 56, 49, 21);
    edNbEquation->setReadOnly(true);
    edNbEquation->setFocusPolicy(Qt::NoFocus);

    pbAbandon = new QPushButton(DicoText("BoutonAbandonner", "ABANDONNER"), this);
    pbAbandon->setObjectName("pbAbandon");
    pbAbandon->setGeometry(120, 552, 160, 40);
    pbValider = new QPushButton(DicoText("BoutonValider", "VALIDER"), this);
    pbValider->setObjectName("pbValider");
    pbValider->setGeometry(354, 552, 160, 40);
    // Enter in a field neither validates nor abandons.
    pbAbandon->setAutoDefault(false);
    pbValider->setAutoDefault(false);
    connect(pbAbandon, &QPushButton::clicked, this, &QDialog::reject);
    connect(pbValider, &QPushButton::clicked, this, &TParametreBasDlg::pbValiderClick);

    // fields_ covers K00 and K04 to K0F. K01, the three masks K02, K03 and K10, and K11 are
    // handled separately, which makes up the 18 parameters.
    fields_ = {{
        {edNoProg, "K00", DicoText("ChampNoProg", "N° Prog")},
        {edTemp1, "K04", DicoText("ParamTemp", "Temp%1", 1)},
        {edTemp2, "K05", DicoText("ParamTemp", "Temp%1", 2)},
        {edTemp3, "K06", DicoText("ParamTemp", "Temp%1", 3)},
        {edTemp4, "K07", DicoText("ParamTemp", "Temp%1", 4)},
        {edSig0H, "K08", DicoText("ChampSignalHigh", "Signal %1 High", 0)},
        {edSig0L, "K09", DicoText("ChampSignalLow", "Signal %1 Low", 0)},
        {edSig1H, "K0A", DicoText("ChampSignalHigh", "Signal %1 High", 1)},
        {edSig1L, "K0B", DicoText("ChampSignalLow", "Signal %1 Low", 1)},
        {edTpsAvCoupure, "K0C", DicoText("ChampTpsAvCoupure", "Temps avant Coupure")},
        {edSeuil1, "K0D", DicoText("ParamSeuil", "Seuil%1", 1)},
        {edSeuil2, "K0E", DicoText("ParamSeuil", "Seuil%1", 2)},
        {edSeuil3, "K0F", DicoText("ParamSeuil", "Seuil%1", 3)},
    }};
    // FillControls has to come last because it needs every edit and check box to exist.
    FillControls();
}

QLineEdit* TParametreBasDlg::AddEdit(QWidget* parent, const char* name, int x, int y)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, 49, 21);
    // Digits only: the key filter drops other characters as they are typed, the validator
    // keeps pasted text to digits as well.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
    // The dialog sees every key press in this edit through eventFilter.
    e->installEventFilter(this);
    return e;
}

void TParametreBasDlg::AddMaskRow(QWidget* parent, const char* prefix, std::array<QCheckBox*, 8>& boxes)
{
    for (int k = 1; k <= 8; ++k) {
        // The columns are 72 pixels apart from x 24, so Pow8's column starts at 528. Each box is
        // offset 8 pixels to the right, with its label below, and setBuddy ties the label to its
        // box.
        const int x = 24 + (k - 1) * 72;
        auto* cb = new QCheckBox(parent);
        cb->setObjectName(QString::fromLatin1(prefix) + QString::number(k));
        cb->setGeometry(x + 8, 22, 20, 20);
        auto* l = new QLabel(QStringLiteral("Pow%1").arg(k), parent);
        l->setGeometry(x, 44, 40, 18);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setBuddy(cb);
        boxes[k - 1] = cb;
    }
}

bool TParametreBasDlg::eventFilter(QObject* watched, QEvent* event)
{
    // EditKeyPress: digits and backspace pass, any other typed character is dropped.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys with no text, such as the arrows or Delete, pass, and so do control characters such
        // as Backspace or Enter, whose text is not printable. A single digit also passes. Any
        // other printable key, for example a letter or a minus sign, is swallowed by returning
        // true before the edit sees it.
        if (!text.isEmpty() && text[0].isPrint()) {
            const bool digit = text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
            if (!digit)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TParametreBasDlg::FillControls()
{
    // Each stored value is read through HexToInt and shown in decimal.
    for (const NumericField& f : fields_)
        f.edit->setText(QString::number(HexToInt(prog_.Parametre(f.key))));
    edK11->setText(QString::number(HexToInt(prog_.Parametre("K11"))));
    edNbEquation->setText(QString::number(HexToInt(prog_.Parametre("K01"))));

    // Each mask spread from its top bit down: Pow8 takes 128, Pow7 64 ... Pow1 what is left.
    const struct {
        const char* key;
        std::array<QCheckBox*, 8>* boxes;
    } masks[] = {{"K02", &ckDetectCOPow}, {"K03", &ckPermPow}, {"K10", &ckDetectPbPow}};
    for (const auto& m : masks) {
        // Example: 133 checks Pow8 and leaves 5, skips Pow7 to Pow4, checks Pow3 and leaves 1,
        // skips Pow2 because 1 is not above 1, and Pow1 is checked for the remaining 1.
        int v = HexToInt(prog_.Parametre(m.key));
        for (int k = 8; k >= 2; --k) {
            const int weight = 1 << (k - 1);
            (*m.boxes)[k - 1]->setChecked(v > weight - 1);
            if (v > weight - 1)
                v -= weight;
        }
        (*m.boxes)[0]->setChecked(v > 0);
    }
}

void TParametreBasDlg::pbValiderClick()
{
    // Every field is checked before anything is written.
    std::array<int, 14> values{};
    // all[i] and values[i] line up: the 13 fields_ in their order, then the local k11 at index 13,
    // which lives as long as the loop needs it.
    std::array<const NumericField*, 14> all{};
    const NumericField k11{edK11, "K11", "K11"};
    for (size_t i = 0; i < fields_.size(); ++i)
        all[i] = &fields_[i];
    all[13] = &k11;
    for (size_t i = 0; i < all.size(); ++i) {
        const NumericField& f = *all[i];
        const QString text = f.edit->text().trimmed();
        const QString& name = f.name;
        QString problem;
        bool ok = false;
        // toInt also fails on a digit string too long for an int, and that string gets the same
        // message as any value over 255. For example, both 300 and 99999999999 get the second
        // message.
        const int v = text.toInt(&ok);
        if (text.isEmpty())
            problem = DicoText("ChampVide", "Le champ « %1 » est vide : saisissez un nombre de 0 à 255.", name);
        else if (!ok || v > 255)
            problem =
                DicoText("ChampTropGrand", "Le champ « %1 » vaut %2, qui dépasse 255 : saisissez un nombre de 0 à 255.",
                         name, text);
        // The first bad field ends the check: its message shows, it gets the focus with its text
        // selected, and the return leaves both the program and the open dialog as they were.
        if (!problem.isEmpty()) {
            prompt_.MessageBox(Caption(), problem, BoxStyle::Warning);
            f.edit->setFocus();
            f.edit->selectAll();
            return;
        }
        values[i] = v;
    }

    // Pow k adds 2^(k-1), so Pow1 and Pow8 checked give 1 + 128 = 129. These are the same weights
    // FillControls reads back.
    auto mask = [](const std::array<QCheckBox*, 8>& boxes) {
        int v = 0;
        for (int k = 1; k <= 8; ++k)
            if (boxes[k - 1]->isChecked())
                v += 1 << (k - 1);
        return Hex2(v);
    };
    prog_.Parametre("K00") = Hex2(values[0]);
    // The equation count comes from the program itself, whatever the read-only edit shows.
    prog_.Parametre("K01") = Hex2(prog_.GetNbEquation());
    // The loop starts at 1 because fields_[0] is K00, which is already written from values[0].
    for (size_t i = 1; i < fields_.size(); ++i)
        prog_.Parametre(fields_[i].key) = Hex2(values[i]);
    prog_.Parametre("K11") = Hex2(values[13]);
    prog_.Parametre("K02") = mask(ckDetectCOPow);
    prog_.Parametre("K03") = mask(ckPermPow);
    prog_.Parametre("K10") = mask(ckDetectPbPow);
    // accept closes the dialog with Accepted, the only result on which EditParameters hands the
    // edited copy to the document.
    accept();
}

} // namespace ziv
