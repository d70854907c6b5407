#pragma once
// The program the benchmarks flash: equations of the largest type (15 operands each, every
// kind of operand, some inverted), the parameters 00 but for the count of equations.
#include "model/Programme.h"
#include "model/Text.h"

namespace ziv::bench {

// 16 equations fill the 256 bytes of the block's program memory.
inline TProgramme BenchProgram(int equations)
{
    TProgramme p;
    p.Reset();
    for (auto& k : p.Parametres)
        k = "00";
    p.Parametres[1] = Hex2(equations);
    const char* names[] = {"pow1", "Bpow2", "ent1m",  "Bent4p",      "mem3",   "Bmem16",   "signal_bp8", "led_t7",
                           "V",    "F",     "tempo2", "Bfin_tempo4", "seuil3", "Bsignal1", "led_b5"};
    for (int e = 0; e < equations; ++e) {
        auto* eq = new TEquation;
        eq->SetType(22);
        for (int k = 1; k <= 15; ++k)
            eq->SetBit(k, names[(k + e) % 15]);
        eq->SetNom(eq->GetBit(15));
        p.AddEquation(eq);
    }
    return p;
}

} // namespace ziv::bench
