#include "editor/ProgramTests.h"

#include "acceptance/AcceptanceTargets.h"
#include "document/ProgramDocument.h"
#include "editor/EditorSupport.h"
#include "model/AcceptanceRun.h"
#include "model/AcceptanceTest.h"
#include "model/ConfigSysteme.h"
#include "model/Dictionary.h"
#include "model/Explanation.h"
#include "model/Text.h"
#include "ui/AppContext.h"
#include "ui/RecetteDlg.h"

#include <QFileInfo>
#include <QThread>
#include <QToolButton>

namespace ziv {

namespace {

// A text of the dictionary laid out on several lines: the file writes a line break "\n".
template <typename... Args>
QString LinesText(const char* key, const char* french, const Args&... args)
{
    QString form = DicoText(key, french);
    form.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return QStringView(form).arg(args...);
}

} // namespace

TProgramTests::TProgramTests(TAppContext& ctx, TProgramDocument& document, QBoxLayout* place, QWidget* parent)
    : QObject(parent)
    , ctx_(ctx)
    , document_(&document)
    , parent_(parent)
{
    button_ = AddTextButton(place, "pbTesterProgramme", DicoText("pbTesterProgramme", "Tester le programme"));
    button_->setToolTip(
        DicoText("BulleTesterProgramme", "Joue la recette NOM.recette du programme sur un bloc virtuel"));
    connect(button_, &QToolButton::clicked, this, &TProgramTests::TesterProgrammeClick);
}

TProgramTests::~TProgramTests()
{
    if (worker_) {
        stop_->store(true);
        worker_->wait();
        delete worker_;
    }
}

void TProgramTests::TesterProgrammeClick()
{
    if (document_->FilePath().isEmpty()) {
        if (ctx_.Prompt)
            ctx_.Prompt->MessageBox(DicoText("TitreRecette", "Recette"),
                                    DicoText("RecetteEnregistrerDabord",
                                             "Enregistrez d'abord le programme : sa recette est le fichier "
                                             "NOM.recette à côté de NOM.KRV."),
                                    BoxStyle::Information);
        return;
    }
    if (!window_) {
        chosenTest_.clear(); // a new window runs NOM.recette
        window_ = new TRecetteDlg(DicoText("TitreTesterProgramme", "Tester le programme sur un bloc virtuel"), parent_);
        window_->setAttribute(Qt::WA_DeleteOnClose);
        connect(window_, &TRecetteDlg::RunRequested, this, &TProgramTests::Run);
        connect(window_, &TRecetteDlg::StopRequested, this, [this] { stop_->store(true); });
        connect(window_, &TRecetteDlg::FailedStepOpened, this, &TProgramTests::ShowBitsAt);
        connect(window_, &TRecetteDlg::ChooseTestRequested, this, &TProgramTests::ChooseTest);
        window_->OfferOtherTest(true);
    }
    window_->show();
    window_->raise();
    Run();
}

void TProgramTests::Run()
{
    if (worker_ || !window_)
        return;
    const TProgramme programme = document_->Programme();
    const TAdressage generic = ctx_.Config ? ctx_.Config->Adressage : sim::TVirtualBlock::ShippedAddressing();
    const auto names = std::make_shared<TAcceptanceNames>(generic, programme);
    const QString path = TestPath();
    const TAcceptanceTest test = ReadAcceptanceTestFile(path, *names);
    window_->SetTest(path, test);
    window_->SetNote(QString());
    if (!test.Errors.isEmpty())
        return;
    auto target = std::make_shared<TVirtualBlockTarget>();
    QString error;
    if (!target->Flash(programme, names->Table(), &error)) {
        window_->SetNote(error);
        return;
    }
    stop_->store(false);
    target->SetStop([stop = stop_] { return stop->load(); });
    window_->SetRunning(true);
    QPointer<TRecetteDlg> window = window_;
    worker_ = QThread::create([target, names, steps = test.Steps, window, this] {
        const TAcceptanceReport report = RunAcceptanceTest(steps, *target, [window](size_t i, const TStepResult& r) {
            QMetaObject::invokeMethod(
                window,
                [window, i, r] {
                    if (window)
                        window->ShowResult(i, r);
                },
                Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this,
            [this, window, report] {
                if (window) {
                    window->ShowReport(report);
                    window->SetRunning(false);
                }
                RunEnded();
            },
            Qt::QueuedConnection);
    });
    worker_->start();
}

QString TProgramTests::TestPath() const
{
    const QString program = document_->FilePath();
    return !chosenTest_.isEmpty() && chosenFor_ == program ? chosenTest_ : AcceptanceTestPath(program);
}

void TProgramTests::ChooseTest()
{
    if (worker_ || !ctx_.Prompt)
        return;
    const QString path =
        ctx_.Prompt->OpenFileName(DicoText("RecetteAutreTitre", "Autre recette"), QFileInfo(TestPath()).absolutePath(),
                                  DicoText("FiltreRecette", "Recette (*.recette *.txt);;Tous (*)"));
    if (path.isEmpty())
        return;
    chosenTest_ = path;
    chosenFor_ = document_->FilePath();
    Run();
}

void TProgramTests::RunEnded()
{
    if (!worker_)
        return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

void TProgramTests::ShowBitsAt(const TAcceptanceStep& step, const TStepResult& result)
{
    if (!result.HasBits || !ctx_.Prompt)
        return;
    const TProgramme programme = document_->Programme();
    const TAcceptanceNames names(ctx_.Config ? ctx_.Config->Adressage : sim::TVirtualBlock::ShippedAddressing(),
                                 programme);
    QString text;
    if (step.Code >= 0) {
        // Why the step's bit had the value it had, from the working bits read when it failed.
        const TAdressage& generic = ctx_.Config ? ctx_.Config->Adressage : sim::TVirtualBlock::ShippedAddressing();
        const TExplanation why = ExplainBit(
            step.Code & 0x7F, StoredEquations(programme, names.Table()), result.Bits,
            [&names](int c) { return names.NameOf(c); },
            [&generic](int c) { return RoleOfGenericName(generic.NameOfValue(Hex2(c))); });
        text = LinesText("RecettePourquoiA", "Ligne %1 : %2\nÀ %3 :\n%4", QString::number(step.Line), step.Text,
                         SecondsText(result.BitsAtMs), why.Text().join(QLatin1Char('\n')));
    } else {
        QStringList on;
        for (int code = 0; code < 128; ++code)
            if (result.Bits.Read(code))
                on << FromCp1252(names.NameOf(code));
        text =
            LinesText("RecetteBitsA", "Ligne %1 : %2\nBits à 1 à %3 :\n%4", QString::number(step.Line), step.Text,
                      SecondsText(result.BitsAtMs), on.isEmpty() ? QStringLiteral("-") : on.join(QStringLiteral(", ")));
    }
    ctx_.Prompt->MessageBox(DicoText("TitreRecette", "Recette"), text, BoxStyle::Information);
}

} // namespace ziv
