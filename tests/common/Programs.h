#pragma once
// Building programs for tests.
#include "model/Programme.h"
#include "model/Text.h"

#include <string>
#include <vector>

namespace ziv::test {

// An equation of the type with its operands in slot order; named after its output.
inline TEquation* Eq(int type, std::vector<std::string> bits)
{
    auto* e = new TEquation;
    e->SetType(type);
    for (size_t k = 0; k < bits.size(); ++k)
        e->SetBit(static_cast<int>(k) + 1, bits[k]);
    e->SetNom(bits.back());
    return e;
}

// pow1 := ent1p and led_b2 := V . (signal_bp2 + not ent2m + mem4), parameters 20..31 in
// hexadecimal with K01 the equation count.
inline TProgramme TwoEquations()
{
    TProgramme p;
    p.Reset();
    for (int i = 0; i < NbParametres; ++i)
        p.Parametres[static_cast<size_t>(i)] = Hex2(0x20 + i);
    p.Parametres[1] = "02";
    p.AddEquation(Eq(9, {"ent1p", "pow1"}));
    p.AddEquation(Eq(17, {"V", "signal_bp2", "Bent2m", "mem4", "led_b2"}));
    return p;
}

// A pump station: key "Marche" (BP1) starts Pompe1 (POW1), which holds itself until key
// "Arret" (BP3); the float switch "Flotteur" (ENT2M, named "Flotteur-") starts timer 1
// (K04 = 1 s), whose end starts Pompe2 (POW2).
inline TProgramme PumpProgram()
{
    TProgramme p;
    p.Reset();
    for (int i = 0; i < NbParametres; ++i)
        p.Parametres[static_cast<size_t>(i)] = "00";
    p.Parametres[1] = "03";
    p.Parametres[4] = "0A";
    p.Facade[size_t(FacadeBP(1))] = "Marche";
    p.Facade[size_t(FacadeBP(3))] = "Arret";
    p.Mic[size_t(MicPOW(1))] = "Pompe1";
    p.Mic[size_t(MicPOW(2))] = "Pompe2";
    p.Mic[size_t(MicENTM(2))] = "Flotteur";
    p.AddEquation(Eq(3, {"signal_Marche", "Bsignal_Arret", "Pompe1", "Pompe1"}));
    p.AddEquation(Eq(9, {"Flotteur-", "tempo1"}));
    p.AddEquation(Eq(9, {"fin_tempo1", "Pompe2"}));
    return p;
}

} // namespace ziv::test
