#include "link/RS232.h"

#include "link/Frame.h"
#include "model/Text.h"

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
        OpenError = QString::fromUtf8("Le port série « %1 » n'est pas ouvert.").arg(FromCp1252(portName));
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

std::string TRS232::ReadReply(int p)
{
    if (!port_)
        return {};
    const int limit = p + 5;
    const qint64 start = clock_->NowMs();
    QByteArray received;
    while (received.size() < limit) {
        const qint64 left = ReadTimeoutMs - (clock_->NowMs() - start);
        if (left <= 0)
            break;
        received += port_->Read(limit - static_cast<int>(received.size()), static_cast<int>(left));
        if (ReplyComplete(received, p))
            break;
    }
    port_->PurgeReceive();
    return ReplyPayload(received, p);
}

bool TRS232::Pause(int ms)
{
    if (CancelRequested())
        return false;
    clock_->Wait(ms, [this] { return CancelRequested(); });
    return !CancelRequested();
}

bool TRS232::Identify()
{
    std::unique_ptr<IWaitWindow> window = host_->CreateWaitWindow();
    bool found = false;
    while (!found && !CancelRequested() && !window->AbortDown()) {
        SendFrame("M");
        const std::string r = ReadReply(6);
        if (r.empty()) {
            if (!window->IsShown()) {
                window->SetMessage(host_->LookupText("Texte1"));
                window->Show();
            }
        } else if (r.find("ROZI8Z") != std::string::npos) {
            found = true;
        }
        if (!port_ && !found)
            Pause(ReadTimeoutMs); // no port: nothing blocks, do not spin
    }
    window->Close();
    return found;
}

bool TRS232::WriteLine(const std::string& command)
{
    for (int i = 0; i < Attempts && !CancelRequested(); ++i) {
        SendFrame(command);
        if (ReadReply(6).find(']') != std::string::npos)
            return true;
    }
    return false;
}

bool TRS232::SendCommand(const std::string& command)
{
    for (int i = 0; i < Attempts && !CancelRequested(); ++i) {
        SendFrame(command);
        if (ReadReply(6).find('I') != std::string::npos)
            return true;
    }
    return false;
}

std::string TRS232::ReadValue(const std::string& command)
{
    const std::string echo = command.substr(0, 3);
    for (int i = 0; i < Attempts && !CancelRequested(); ++i) {
        SendFrame(command);
        const std::string r = ReadReply(5);
        if (r.size() >= 3 && r.compare(0, 3, echo) == 0 && echo.size() == 3)
            return r.substr(3, 2);
    }
    return {};
}

std::string TRS232::ReadTensionBat()
{
    host_->SetStatus("Lire tension batterie");
    for (int i = 0; i < Attempts && !CancelRequested(); ++i) {
        SendFrame("A");
        const std::string r = ReadReply(5);
        if (!r.empty() && r[0] == 'A') {
            const std::string v = r.size() > 3 ? r.substr(3, 2) : std::string();
            host_->SetStatus("A = " + v);
            return v;
        }
    }
    return {};
}

bool TRS232::SetTensionBat(const std::string& value)
{
    host_->SetStatus("Set tension batterie");
    bool ok = false;
    const int v = QString::fromLatin1(value.c_str()).toInt(&ok, 10);
    if (!ok || v < 0 || value.empty())
        return false;
    const std::string command = "O000" + Hex2(v);
    // The block answers with the first digit of the value as it counts it ("0126" and
    // " 126" are 126: it answers "1").
    const char digit = std::to_string(v)[0];
    for (int i = 0; i < Attempts && !CancelRequested(); ++i) {
        SendFrame(command);
        const std::string r = ReadReply(1);
        if (!r.empty() && r[0] == digit)
            return true;
    }
    return false;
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
    host_->SetStatus("Lire No de Serie");
    for (int i = 0; i < Attempts && !CancelRequested(); ++i) {
        SendFrame("N");
        const std::string r = ReadReply(9);
        if (!r.empty() && r[0] == 'N') {
            std::string s = r.substr(1, 8);
            if (s.size() != 8)
                s.clear();
            host_->SetStatus(host_->LookupText("Texte6") + s);
            host_->SetCaption(host_->LookupText("Texte7") + s);
            if (!HoldsNonZeroNumber(s))
                s.clear();
            return s;
        }
    }
    return {};
}

} // namespace ziv
