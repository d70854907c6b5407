/*
 * Fills the why dialog for a clicked operand. The operand's code is looked up among the live
 * codes. The first condition that holds picks a message: another program in the block, an operand
 * without a code, or no whole scan yet. Otherwise the dialog gets an explanation built from the
 * stored equations and the last snapshot, with the snapshot's age.
 */
#include "tester/TesterWhy.h"

#include "drafting/CellDrawing.h"
#include "model/Dictionary.h"
#include "model/Evaluation.h"
#include "model/Explanation.h"
#include "model/Text.h"
#include "tester/LiveBits.h"
#include "tester/WhyDlg.h"

namespace ziv {

void ShowOperandWhy(TWhyDlg& why, const std::string& operand, const TLiveBits& live, const TProgramme& programme,
                    const TAdressage* generic, bool otherProgram)
{
    const int code = OperandCode(live.Codes(), operand);
    const QString name = OperandLabel(operand);
    // Another program is told before the code is checked, since then no bit of the block can be
    // explained by this sheet.
    if (otherProgram)
        why.ShowMessage(name,
                        DicoText("PourquoiTesteurAutreProgramme",
                                 "Le bloc contient un autre programme que celui affiché : ses bits ne "
                                 "s'expliquent pas par ce schéma. Lisez le bloc (« Lire le bloc ») ou "
                                 "chargez-y ce programme."));
    else if (code < 0)
        why.ShowMessage(name, DicoText("PourquoiSansCodeBit", "Cet opérande n'a pas de code : aucun bit du bloc."));
    else if (!live.Snapshot())
        why.ShowMessage(
            name,
            DicoText("PourquoiPasDeLecture", "Le bloc n'a pas encore été lu en entier : lancez la scrutation (Run)."));
    else
        why.ShowExplanation(
            FromCp1252(live.BitName(code & 0x7F)),
            ExplainBit(
                code & 0x7F, StoredEquations(programme, live.Codes()), *live.Snapshot(),
                [&live](int c) { return live.BitName(c); },
                [generic](int c) { return generic ? RoleOfGenericName(generic->NameOfValue(Hex2(c))) : QString(); }),
            live.SnapshotAgeMs());
}

} // namespace ziv
