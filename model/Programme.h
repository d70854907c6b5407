#pragma once
// The program held in memory: its equations, the 18 low-level parameters, the front panel
// and connector texts, the serial number, the summary and the four descriptions.
// All texts are Windows-1252 bytes.
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace ziv {

class TIniFile;

// Value of a text of upper-case hexadecimal digits; "" gives 0. A character that is not a
// digit takes the value of the digit before it (0 when it is the first), as the block
// tools always read such texts.
int HexToInt(const std::string& text);

class TEquation {
public:
    TEquation() = default;

    // Sets the type and gives the equation N empty operand slots (N from the shape
    // catalogue). A type outside 0..22 has no shape: it is kept as given, with no slot,
    // so nothing ever reads outside the shape tables (HasShape() tells).
    void SetType(int t);
    int GetType() const { return Type; }
    int GetNbBits() const { return NbBits; }
    bool HasShape() const;

    void SetNom(const std::string& nom) { Nom = nom; }
    const std::string& GetNom() const { return Nom; }

    // Slots 1..N; outside that range GetBit gives "" and SetBit does nothing.
    std::string GetBit(int k) const;
    void SetBit(int k, const std::string& text);

    // "V" <-> "F", "Bname" <-> "name"; an empty slot stays empty.
    static std::string InvertOperand(const std::string& text);

    int NbBits = 0;
    int Type = 0;
    std::vector<std::string> Bits; // Bits[k-1] is slot k
    std::string Nom;
};

constexpr int NbParametres = 18;
constexpr int NbFacade = 22;
constexpr int NbMic = 21;
constexpr int MemoireProgramme = 256; // bytes of the block's program memory

// Key names, in file order.
extern const std::array<const char*, NbParametres> ParametreKeys; // K00..K09, K0A..K0F, K10, K11
extern const std::array<const char*, NbFacade> FacadeKeys; // BP1..BP8, LEDBP1..LEDBP8, LEDT2..LEDT7
extern const std::array<const char*, NbMic> MicKeys; // POW1..POW12, ENT1P..ENT4P, ENT1M..ENT4M, ENTANA

// Indices into Facade and Mic.
inline int FacadeBP(int n) { return n - 1; } // BPn, n = 1..8
inline int FacadeLEDBP(int n) { return 7 + n; } // LEDBPn, n = 1..8
inline int FacadeLEDT(int n) { return 14 + n; } // LEDTn, n = 2..7
inline int MicPOW(int n) { return n - 1; } // POWn, n = 1..12
inline int MicENTP(int n) { return 11 + n; } // ENTnP, n = 1..4
inline int MicENTM(int n) { return 15 + n; } // ENTnM, n = 1..4
constexpr int MicENTANA = 20;

class TProgramme {
public:
    TProgramme() = default;
    TProgramme(const TProgramme& other);
    TProgramme& operator=(const TProgramme& other);
    TProgramme(TProgramme&&) noexcept = default;
    TProgramme& operator=(TProgramme&&) noexcept = default;

    void Reset();
    int AddEquation(TEquation* e); // takes ownership; returns its position
    void ExchangeEquations(int i, int j);
    void DeleteEquation(int i);
    TEquation* GetEquation(int i) const; // null when i is not a position
    int GetNbEquation() const { return static_cast<int>(Equations.size()); }
    int GetNbOctet() const;
    bool IsComplete() const;

    // Replaces the program by the file's content. Reading never fails; the returned list
    // holds the problems met (an equation type without shape...), empty when none.
    QStringList LoadFromFile(const QString& path);
    // The same from the bytes of a file.
    QStringList LoadFromBytes(const QByteArray& bytes);
    // Writes the program to path with its extension replaced by ".KRV" and sets NoSerie
    // to the file's base name. The file is written whole or not at all; on failure returns
    // false and error holds "Impossible d'écrire dans <target>".
    bool SaveToFile(const QString& path, QString* error = nullptr);
    // The target SaveToFile writes for path (extension replaced by, or completed with, .KRV).
    static QString KrvTarget(const QString& path);
    // True when the file at path holds at least one of a program file's sections ([BLOC],
    // [PARAMETRES], [FACADE], [MIC], or a first equation). A file of another kind has none:
    // read as a program, it would give an empty one.
    static bool HoldsProgramSections(const QString& path);
    // The bytes SaveToFile writes.
    QByteArray ToFileBytes() const;

    std::string& Parametre(const std::string& key); // "K00".."K11"; throws on another key
    std::string& FacadeText(const std::string& key); // "BP1".."LEDT7"
    std::string& MicText(const std::string& key); // "POW1".."ENTANA"

    std::vector<std::unique_ptr<TEquation>> Equations;
    std::array<std::string, NbParametres> Parametres{};
    std::array<std::string, NbFacade> Facade{};
    std::array<std::string, NbMic> Mic{};
    int NbTouches = 6;
    std::vector<std::string> Fonctionnement, ChargesOuvertes, Delestage, CoupureAuto;
    std::string NoSerie;
    std::string Resume;

private:
    QStringList LoadFromIni(const TIniFile& ini);
};

} // namespace ziv
