// SSH-2 transport: diffie-hellman-group1-sha1 key exchange, host-key proof, key derivation.
#include "net/sshsession/ssh2session.h"

#include "net/ssh/sshdes.h"
#include "net/ssh/sshdsa.h"
#include "net/ssh/sshhash.h"
#include "net/ssh/sshmac.h"
#include "net/ssh/sshmsg.h"

#include <openssl/crypto.h>

namespace norva {

namespace {

constexpr const char* kKex = "diffie-hellman-group1-sha1";
constexpr const char* kHostKey = "ssh-dss";
constexpr const char* kCipher = "3des-cbc";
constexpr const char* kMac = "hmac-sha1";
constexpr const char* kComp = "none";

std::string FirstName(std::string_view list) {
    return std::string(list.substr(0, list.find(',')));
}

}  // namespace

bool NameListHas(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (list.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

TSSH2DHGSHA1Kex::TSSH2DHGSHA1Kex(TSSH2Session& session) : session_(session) {}
TSSH2DHGSHA1Kex::~TSSH2DHGSHA1Kex() = default;

std::string TSSH2DHGSHA1Kex::DeriveKey(const BIGNUM* k, const std::string& h, char letter,
                                       const std::string& sessionId) {
    TSSHBuffer kbuf(200);
    kbuf.PutMPInt2(k);
    TSSHSHA1 sha;
    sha.Update(kbuf.View());
    sha.Update(h);
    sha.Update(&letter, 1);
    sha.Update(sessionId);
    std::string out = sha.Final();
    sha.Update(kbuf.View());
    sha.Update(h);
    sha.Update(out);
    out += sha.Final();
    kbuf.Wipe();
    return out;
}

std::string TSSH2DHGSHA1Kex::ExchangeHash(const std::string& vc, const std::string& vs,
                                          const std::string& ic, const std::string& is,
                                          const std::string& ks, const BIGNUM* e,
                                          const BIGNUM* f, const BIGNUM* k) {
    TSSHBuffer b(int(vc.size() + vs.size() + ic.size() + is.size() + ks.size()) + 600);
    b.PutString(vc);
    b.PutString(vs);
    b.PutString(ic);
    b.PutString(is);
    b.PutString(ks);
    b.PutMPInt2(e);
    b.PutMPInt2(f);
    b.PutMPInt2(k);
    std::string h = TSSHSHA1::Digest(b.View());
    b.Wipe();
    return h;
}

void TSSH2DHGSHA1Kex::ReadServerKexInit(TSSHPacketReceiver& r) {
    I_S.assign(1, char(SSH2_MSG_KEXINIT));
    I_S.append(r.Rest());
    uint8_t cookie[16];
    r.GetBytes(cookie, 16);
    const std::string kex = r.GetString();
    const std::string hostKey = r.GetString();
    struct Check {
        const char* name;
        const char* error;
    };
    if (!NameListHas(kex, kKex)) throw ESSHError("Can not agree kex");
    if (!NameListHas(hostKey, kHostKey)) throw ESSHError("Can not agree hostkey");
    const Check rest[] = {{kCipher, "Can not agree cipher"}, {kCipher, "Can not agree cipher"},
                          {kMac, "Can not agree hmac"},      {kMac, "Can not agree hmac"},
                          {kComp, "Can not agree compression"},
                          {kComp, "Can not agree compression"}};
    for (const auto& c : rest)
        if (!NameListHas(r.GetString(), c.name)) throw ESSHError(c.error);
    r.GetString();  // languages
    r.GetString();
    // A server that guessed and sent its first exchange packet already: when its
    // guess is not ours, that packet is skipped (RFC 4253, 7).
    const bool follows = r.GetBoolean();
    ignoreGuess_ = follows && (FirstName(kex) != kKex || FirstName(hostKey) != kHostKey);
}

void TSSH2DHGSHA1Kex::SendKexInit() {
    auto& s = session_.Sender;
    s.BeginPacket(SSH2_MSG_KEXINIT);
    uint8_t cookie[16];
    RandomBytes(cookie, 16);
    s.PutBytes(cookie, 16);
    for (const char* list : {kKex, kHostKey, kCipher, kCipher, kMac, kMac, kComp, kComp, "", ""})
        s.PutString(list);
    s.PutBoolean(false);
    s.PutUInt32(0);
    I_C.assign(s.Payload.View());
    s.SendPacket();
    sentKexInit_ = true;
}

void TSSH2DHGSHA1Kex::HandleReply(TSSHPacketReceiver& r) {
    const std::string ks = r.GetString();
    BNPtr f = NewBN();
    r.GetMPInt(f.get());
    const std::string sig = r.GetString();
    BNPtr k = dh_->ComputeSecret(f.get());
    const std::string h = ExchangeHash(V_C, V_S, I_C, I_S, ks, dh_->PublicKey(), f.get(), k.get());

    TSSHDSA dsa;
    dsa.ReadPublicKey(ks);
    if (!dsa.Verify(sig, h.data(), h.size()))
        throw ESSHError("Host key signature verification failed");
    if (firstExchange_) {
        std::string reason;
        if (!session_.Host.AcceptHostKey(kHostKey, ks, reason)) throw ESSHError(reason);
        HostKey = ks;
        session_.SessionId = h;
    } else if (ks != HostKey) {
        throw ESSHError("The server's host key changed during key re-exchange");
    }

    auto& s = session_.Sender;
    s.BeginPacket(SSH2_MSG_NEWKEYS);
    s.SendPacket();

    const std::string& sid = session_.SessionId;
    auto key = [&](char letter) { return DeriveKey(k.get(), h, letter, sid); };
    newCipherOut_ = std::make_unique<TSSHDES3>();
    newCipherIn_ = std::make_unique<TSSHDES3>();
    newMacOut_ = std::make_unique<TSSH2MACSHA1>();
    newMacIn_ = std::make_unique<TSSH2MACSHA1>();
    std::string m;
    m = key('A'); newCipherOut_->SetIV(m.data()); OPENSSL_cleanse(m.data(), m.size());
    m = key('B'); newCipherIn_->SetIV(m.data()); OPENSSL_cleanse(m.data(), m.size());
    m = key('C'); newCipherOut_->SetKey(m.data()); OPENSSL_cleanse(m.data(), m.size());
    m = key('D'); newCipherIn_->SetKey(m.data()); OPENSSL_cleanse(m.data(), m.size());
    m = key('E'); newMacOut_->SetKey(m.data()); OPENSSL_cleanse(m.data(), m.size());
    m = key('F'); newMacIn_->SetKey(m.data()); OPENSSL_cleanse(m.data(), m.size());
    dh_.reset();

    // Packets after our NEWKEYS go out under the new keys.
    session_.CipherOut = std::move(newCipherOut_);
    session_.MacOut = std::move(newMacOut_);
}

bool TSSH2DHGSHA1Kex::HandlePacket(TSSHPacketReceiver& r) {
    const uint8_t type = r.MessageType;
    switch (State) {
    case 1:
        if (type != SSH2_MSG_KEXINIT) throw ESSHError("Protocol Error");
        ReadServerKexInit(r);
        if (!sentKexInit_) SendKexInit();
        dh_ = std::make_unique<TSSHDH>();
        dh_->GenerateKey(320);
        {
            auto& s = session_.Sender;
            s.BeginPacket(SSH2_MSG_KEXDH_INIT);
            s.PutMPInt(dh_->PublicKey());
            s.SendPacket();
        }
        State = 2;
        return true;
    case 2:
        if (ignoreGuess_) {
            ignoreGuess_ = false;
            return true;
        }
        if (type != SSH2_MSG_KEXDH_REPLY) throw ESSHError("Protocol Error");
        HandleReply(r);
        State = 3;
        return true;
    case 3:
        if (type != SSH2_MSG_NEWKEYS) throw ESSHError("newkey failed");
        session_.CipherIn = std::move(newCipherIn_);
        session_.MacIn = std::move(newMacIn_);
        State = 4;
        sentKexInit_ = false;
        session_.KexDone();
        if (firstExchange_) {
            firstExchange_ = false;
            return false;  // authentication starts on it
        }
        return true;
    default:
        if (type != SSH2_MSG_KEXINIT) return false;
        // The server asks for new keys: same algorithms, same states.
        State = 1;
        return HandlePacket(r);
    }
}

}  // namespace norva
