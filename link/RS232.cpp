#include "link/RS232.h"

#include "link/Frame.h"
#include "model/Dictionary.h"
#include "model/Text.h"

#include <QStringList>
#include <algorithm>
#include <cctype>

namespace ziv {

TRS232::TRS232(ILinkHost& host, const std::string& port, const std::string& parity, const std::string& speed,
               const std::string& dataBits, const std::string& stopBits)
    : Port(port)
    , host_(&host)
{
    TLineSettings s;
    s.Port = port;
    s.Parity = parity;
    s.Speed = speed;
    s.DataBits = dataBits;
    s.StopBits = stopBits;
    port_ = OpenSerialPort(s, &OpenError);
    Valid = port_ != nullptr;
}

TRS232::TRS232(ILinkHost& host, const std::string& portName, std::unique_ptr<ISerialPort> port)
    : Port(portName)
    , host_(&host)
    , port_(std::move(port))
{
    Valid = port_ != nullptr;
    if (!Valid)
        OpenError = DicoText("PortPasOuvert", "Le port série « %1 » n'est pas ouvert.", FromCp1252(portName));
}

TRS232::~TRS232() = default;

void TRS232::SendFrame(const std::string& command)
{
    if (!port_)
        return;
    // A reply that came too late for the previous exchange must not pass for this one's.
    port_->PurgeReceive();
    port_->Write(BuildFrame(command));
}

std::string TRS232::ReadRawReply(int p, QByteArray* received)
{
    received->clear();
    if (!port_)
        return {};
    const int limit = p + 5;
    const qint64 start = clock_->NowMs();
    while (received->size() < limit) {
        const qint64 left = ReadTimeoutMs - (clock_->NowMs() - start);
        if (left <= 0 || PortLost()) // an unplugged adapter gives nothing more
            break;
        *received += port_->Read(limit - static_cast<int>(received->size()), static_cast<int>(left));
        if (ReplyComplete(*received, p))
            break;
    }
    port_->PurgeReceive();
    return ReplyPayload(*received, p);
}

bool TRS232::ChecksumTaken(const QByteArray& received, int p)
{
    if (ReplyChecksumMatches(received, p)) {
        // The block computes the tool's checksum: from now on one that differs is damage.
        SetChecksums(TChecksums::Checked);
        return true;
    }
    if (checksums_ == TChecksums::NotChecked)
        return true;
    // One damaged reply (a noisy byte) proves nothing: only several, and none with the
    // tool's checksum, show a block that computes none.
    if (checksums_ == TChecksums::Unknown && ++wrongSums_ >= DeadLineExchanges) {
        SetChecksums(TChecksums::NotChecked);
        return true;
    }
    return false;
}

std::string TRS232::ReadReply(int p)
{
    QByteArray received;
    const std::string payload = ReadRawReply(p, &received);
    lastReadGotBytes_ = !received.isEmpty();
    // A damaged reply is no reply: the exchange tries again.
    if (!payload.empty() && !ChecksumTaken(received, p))
        return {};
    return payload;
}

bool TRS232::Pause(int ms)
{
    if (CancelRequested())
        return false;
    clock_->Wait(ms, [this] { return CancelRequested(); });
    return !CancelRequested();
}

std::string TRS232::UncheckedChecksumsText()
{
    return ToCp1252(DicoText("SommesNonVerifiees",
                             "Sommes de contrôle du bloc non vérifiées : aucune de ses réponses "
                             "ne porte celle qu'attend l'outil."));
}

QString TRS232::MarkersDamagedText()
{
    return DicoText("IdentificationAbimee",
                    "Le bloc répond à l'identification, mais sans la somme de contrôle attendue, alors que "
                    "d'autres réponses sur ce port la portaient : ses réponses sont tenues pour abîmées.");
}

void TRS232::ForgetChecksums()
{
    checksums_ = TChecksums::Unknown;
    wrongSums_ = 0;
}

QString TRS232::DeadLineText() { return DicoText("BlocNeRepondPlus", "Le bloc ne répond plus."); }

void TRS232::SetChecksums(TChecksums mode)
{
    if (mode == TChecksums::NotChecked && checksums_ != TChecksums::NotChecked)
        host_->SetStatus(UncheckedChecksumsText());
    checksums_ = mode;
}

TLineHealth TRS232::Health() const
{
    std::lock_guard<std::mutex> lock(healthMutex_);
    return health_;
}

void TRS232::CountAttempt(bool answered, bool gotBytes, qint64 roundTripMs)
{
    std::lock_guard<std::mutex> lock(healthMutex_);
    if (answered) {
        health_.LastRoundTripMs = roundTripMs;
        health_.TotalRoundTripMs += roundTripMs;
        ++health_.RoundTrips;
        health_.FailedInRow = 0;
        return;
    }
    ++health_.FailedInRow;
    if (gotBytes)
        ++health_.Damaged;
    else
        ++health_.Silent;
}

void TRS232::CountExchange(int attempts, bool answered)
{
    if (attempts <= 0)
        return;
    std::lock_guard<std::mutex> lock(healthMutex_);
    ++health_.Exchanges;
    if (!answered)
        ++health_.Unanswered;
    else if (attempts == 1)
        ++health_.AnsweredAtOnce;
    else
        ++health_.AnsweredAfterRetry;
}

bool TRS232::Identify(bool giveUpOnDeadLine)
{
    std::unique_ptr<IWaitWindow> window = host_->CreateWaitWindow();
    bool found = false;
    markersDamaged_ = false;
    int damagedMarkers = 0; // in a row, while the checksums are checked
    // Unanswered attempts in a row; Attempts of them weigh as one unanswered exchange, so
    // that a block that restarts after "CO" has as long to come back as an exchange has.
    int silent = 0;
    const auto dead = [&] { return silentExchanges_ + silent / std::max(1, Attempts) >= DeadLineExchanges; };
    int attempts = 0;
    while (!found && !CancelRequested() && !window->AbortDown() && !(giveUpOnDeadLine && dead())) {
        ++attempts;
        const qint64 sent = clock_->NowMs();
        SendFrame("M");
        QByteArray received;
        const std::string r = ReadRawReply(6, &received);
        lastReadGotBytes_ = !received.isEmpty();
        const bool marker = r.find("ROZI8Z") != std::string::npos;
        const bool rightSum = marker && ReplyChecksumMatches(received, 6);
        if (lastReadGotBytes_) {
            silent = 0;
            silentExchanges_ = 0;
        } else {
            ++silent;
        }
        if (r.empty()) {
            if (!window->IsShown()) {
                window->SetMessage(host_->LookupText("Texte1"));
                window->Show();
            }
        } else if (marker) {
            found = ChecksumTaken(received, 6);
            damagedMarkers = found ? 0 : damagedMarkers + 1;
        }
        // A marker whose checksum is wrong is a damaged reply, even when it is taken.
        if (found || !CancelRequested())
            CountAttempt(found && rightSum, lastReadGotBytes_, clock_->NowMs() - sent);
        if (!port_ && !found)
            Pause(ReadTimeoutMs); // no port: nothing blocks, do not spin
        // The block answers, and only with markers that cannot be believed: waiting longer
        // would not find it.
        if (!found && checksums_ == TChecksums::Checked && damagedMarkers >= std::max(1, Attempts)) {
            markersDamaged_ = true;
            break;
        }
    }
    if (found || !CancelRequested())
        CountExchange(attempts, found);
    window->Close();
    silentExchanges_ += silent / std::max(1, Attempts);
    lastAnswered_ = found;
    return found;
}

bool TRS232::Exchange(const std::string& command, int p, const std::function<bool(const std::string&)>& accept)
{
    lastAnswered_ = false;
    lastAttempts_ = 0;
    bool tried = false, anyBytes = false;
    for (int i = 0; i < Attempts && !CancelRequested(); ++i) {
        tried = true;
        ++lastAttempts_;
        const qint64 sent = clock_->NowMs();
        SendFrame(command);
        const std::string r = ReadReply(p);
        anyBytes = anyBytes || lastReadGotBytes_;
        if (accept(r)) {
            CountAttempt(true, true, clock_->NowMs() - sent);
            CountExchange(lastAttempts_, true);
            lastAnswered_ = true;
            silentExchanges_ = 0;
            return true;
        }
        // An attempt cut short by a cancel says nothing about the line.
        if (!CancelRequested())
            CountAttempt(false, lastReadGotBytes_, 0);
    }
    if (!CancelRequested())
        CountExchange(lastAttempts_, false);
    // An exchange cut short by a cancel says nothing about the line.
    if (tried && !CancelRequested())
        silentExchanges_ = anyBytes ? 0 : silentExchanges_ + 1;
    return false;
}

void TRS232::DiscardLateReply(int p)
{
    QByteArray received;
    ReadRawReply(p, &received);
}

bool TRS232::WriteLine(const std::string& command)
{
    return Exchange(command, 6, [](const std::string& r) { return r.find(']') != std::string::npos; });
}

bool TRS232::SendCommand(const std::string& command)
{
    return Exchange(command, 6, [](const std::string& r) { return r.find('I') != std::string::npos; });
}

namespace {
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

std::string TRS232::ReadValue(const std::string& command)
{
    if (command.size() < 3)
        return {};
    const std::string echo = command.substr(0, 3);
    std::string value;
    // "K012" is no value: exactly two hexadecimal digits follow the echo.
    Exchange(command, 5, [&](const std::string& r) {
        if (r.size() != 5 || r.compare(0, 3, echo) != 0 || !IsHexByte(r.substr(3)))
            return false;
        value = Upper(r.substr(3));
        return true;
    });
    return value;
}

std::string TRS232::ReadTensionBat()
{
    host_->SetStatus(ToCp1252(DicoText("StatutLireTension", "Lire tension batterie")));
    std::string v;
    // "A", two characters, then the voltage as two hexadecimal digits ("A007E").
    if (!Exchange("A", 5, [&](const std::string& r) {
            if (r.size() != 5 || r[0] != 'A' || !IsHexByte(r.substr(3)))
                return false;
            v = Upper(r.substr(3));
            return true;
        }))
        return {};
    host_->SetStatus(ToCp1252(DicoText("StatutTension", "A = %1", QString::fromLatin1(v.c_str()))));
    return v;
}

bool TRS232::SetTensionBat(const std::string& value)
{
    host_->SetStatus(ToCp1252(DicoText("StatutEcrireTension", "Set tension batterie")));
    bool ok = false;
    const int v = QString::fromLatin1(value.c_str()).toInt(&ok, 10);
    if (!ok || v < 0 || value.empty())
        return false;
    const std::string command = "O000" + Hex2(v);
    // The block answers with the first digit of the value as it counts it ("0126" and
    // " 126" are 126: it answers "1").
    const char digit = std::to_string(v)[0];
    return Exchange(command, 1, [digit](const std::string& r) { return !r.empty() && r[0] == digit; });
}

namespace {
// True when text begins with a non-zero decimal number (leading blanks and a sign allowed,
// reading stops at the first other character).
bool HoldsNonZeroNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (text[i] != '0')
            return true;
    return false;
}
} // namespace

std::string TRS232::ReadNoSerie()
{
    host_->SetStatus(ToCp1252(DicoText("StatutLireNoSerie", "Lire No de Serie")));
    std::string r;
    serialGiven_ = false;
    serialText_.clear();
    // Read as a longer reply could be (up to 15 characters after "N"), so that one of
    // another length is read whole, its checksum with it, and told as the block gave it.
    // A reply of the right length ends the read as soon as its checksum has come.
    if (!Exchange("N", 16, [&](const std::string& reply) {
            r = reply;
            return !reply.empty() && reply[0] == 'N';
        }))
        return {};
    serialGiven_ = true;
    serialText_ = r.substr(1);
    // Exactly eight characters after "N": a longer reply is not cut to fit.
    std::string s = r.size() == 9 ? r.substr(1) : std::string();
    host_->SetStatus(host_->LookupText("Texte6") + s);
    host_->SetCaption(host_->LookupText("Texte7") + s);
    if (!HoldsNonZeroNumber(s))
        s.clear();
    return s;
}

} // namespace ziv
