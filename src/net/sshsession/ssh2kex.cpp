// SSH-2 transport: algorithm negotiation, the key exchanges, host-key proof, key derivation.
#include "net/sshsession/ssh2session.h"

#include "net/ssh/ssh2algs.h"
#include "net/ssh/sshagree.h"
#include "net/ssh/sshhash.h"
#include "net/ssh/sshhostkey.h"
#include "net/ssh/sshmsg.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace norva {

// A key-exchange method: its name, the digest of its exchange hash and key derivation,
// and its key agreement.
struct TSSH2KexMethod {
    const char* name;
    const EVP_MD* (*digest)();
    std::unique_ptr<TSSHKeyAgreement> (*agreement)();
};

namespace {

// In order of preference; the old group-1 exchange stays last for the old hosts.
const TSSH2KexMethod kKexMethods[] = {
    {"curve25519-sha256", EVP_sha256, [] { return NewX25519Agreement(); }},
    {"curve25519-sha256@libssh.org", EVP_sha256, [] { return NewX25519Agreement(); }},
    {"ecdh-sha2-nistp256", EVP_sha256, [] { return NewECDHAgreement("P-256"); }},
    {"ecdh-sha2-nistp384", EVP_sha384, [] { return NewECDHAgreement("P-384"); }},
    {"ecdh-sha2-nistp521", EVP_sha512, [] { return NewECDHAgreement("P-521"); }},
    {"diffie-hellman-group16-sha512", EVP_sha512, [] { return NewModpAgreement("modp_4096"); }},
    {"diffie-hellman-group14-sha256", EVP_sha256, [] { return NewModpAgreement("modp_2048"); }},
    {"diffie-hellman-group14-sha1", EVP_sha1, [] { return NewModpAgreement("modp_2048"); }},
    {"diffie-hellman-group1-sha1", EVP_sha1, [] { return NewGroup1Agreement(); }},
};

// Host-key algorithms in order of preference (TSSHHostKey checks each one).
const char* const kHostKeyAlgorithms[] = {
    "ssh-ed25519",  "ecdsa-sha2-nistp256", "ecdsa-sha2-nistp384", "ecdsa-sha2-nistp521",
    "rsa-sha2-512", "rsa-sha2-256",        "ssh-rsa",             "ssh-dss",
};

constexpr const char* kComp = "none";
// Strict key exchange, announced as pseudo key-exchange names at the end of the lists.
constexpr const char* kStrictClient = "kex-strict-c-v00@openssh.com";
constexpr const char* kStrictServer = "kex-strict-s-v00@openssh.com";

template <class Range, class Name> std::string JoinNames(const Range& items, Name name) {
    std::string list;
    for (const auto& item : items) {
        if (!list.empty()) list += ',';
        list += name(item);
    }
    return list;
}

std::string KexNames() {
    return JoinNames(kKexMethods, [](const TSSH2KexMethod& m) { return m.name; }) + "," + kStrictClient;
}
std::string HostKeyNames() {
    return JoinNames(kHostKeyAlgorithms, [](const char* n) { return n; });
}

std::string FirstName(std::string_view list) {
    return std::string(list.substr(0, list.find(',')));
}

// The error of a list with nothing in common: the text, then what the host offered.
[[noreturn]] void NoAgreement(const char* error, std::string_view offered) {
    throw ESSHError(std::string(error) + " (the host offers: " +
                    (offered.empty() ? std::string("nothing") : std::string(offered)) + ")");
}

// The first of our names that the server's list also holds.
template <class Range, class Name>
const auto& Choose(const Range& ours, Name name, std::string_view theirs, const char* error) {
    for (const auto& item : ours)
        if (NameListHas(theirs, name(item))) return item;
    NoAgreement(error, theirs);
}

}  // namespace

TSSH2DHGSHA1Kex::TSSH2DHGSHA1Kex(TSSH2Session& session) : session_(session) {}
TSSH2DHGSHA1Kex::~TSSH2DHGSHA1Kex() = default;

std::string TSSH2DHGSHA1Kex::Method() const { return method_ ? method_->name : ""; }

std::string TSSH2DHGSHA1Kex::CipherAgreed(bool sending) const {
    const TSSH2CipherSpec* c = sending ? cipherOut_ : cipherIn_;
    const TSSH2MacSpec* m = sending ? macOut_ : macIn_;
    if (!c) return {};
    return m ? std::string(c->Name) + "+" + m->Name : std::string(c->Name);
}

std::string TSSH2DHGSHA1Kex::DeriveKey(const EVP_MD* md, const BIGNUM* k, const std::string& h, char letter,
                                       const std::string& sessionId, size_t length) {
    TSSHBuffer kbuf(200);
    kbuf.PutMPInt2(k);
    TSSHDigest hash(md);
    hash.Update(kbuf.View());
    hash.Update(h);
    hash.Update(&letter, 1);
    hash.Update(sessionId);
    std::string out = hash.Final();
    while (out.size() < length) {
        hash.Update(kbuf.View());
        hash.Update(h);
        hash.Update(out);
        std::string more = hash.Final();
        out += more;
        OPENSSL_cleanse(more.data(), more.size());
    }
    kbuf.Wipe();
    if (out.size() > length) {
        OPENSSL_cleanse(out.data() + length, out.size() - length);
        out.resize(length);
    }
    return out;
}

std::string TSSH2DHGSHA1Kex::ExchangeHash(const EVP_MD* md, const std::string& vc, const std::string& vs,
                                          const std::string& ic, const std::string& is, const std::string& ks,
                                          const std::string& clientValue, const std::string& serverValue,
                                          const BIGNUM* k) {
    TSSHBuffer b(int(vc.size() + vs.size() + ic.size() + is.size() + ks.size() + clientValue.size() +
                     serverValue.size()) + 600);
    for (const std::string* s : {&vc, &vs, &ic, &is, &ks, &clientValue, &serverValue}) b.PutString(*s);
    b.PutMPInt2(k);
    std::string h = TSSHDigest::Digest(md, b.View());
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
    method_ = &Choose(kKexMethods, [](const TSSH2KexMethod& m) { return m.name; }, kex, "Can not agree kex");
    hostKeyAlgorithm_ = Choose(kHostKeyAlgorithms, [](const char* n) { return n; }, hostKey,
                               "Can not agree hostkey");
    if (firstExchange_ && NameListHas(kex, kStrictServer)) {
        if (session_.SeqIn != 1) throw ESSHError("Strict key exchange: KEXINIT was not the first packet");
        session_.Strict = true;
    }
    // Client to server is our sending direction; an AEAD cipher needs no MAC.
    const TSSH2CipherSpec* ciphers[2];
    for (auto*& c : ciphers)
        if (const std::string list = r.GetString(); !(c = ChooseSSH2Cipher(list))) NoAgreement("Can not agree cipher", list);
    const TSSH2MacSpec* macs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string list = r.GetString();
        macs[i] = ciphers[i]->Aead() ? nullptr : ChooseSSH2Mac(list);
        if (!ciphers[i]->Aead() && !macs[i]) NoAgreement("Can not agree hmac", list);
    }
    cipherOut_ = ciphers[0], cipherIn_ = ciphers[1];
    macOut_ = macs[0], macIn_ = macs[1];
    for (int i = 0; i < 2; ++i)
        if (const std::string list = r.GetString(); !NameListHas(list, kComp)) NoAgreement("Can not agree compression", list);
    r.GetString();  // languages
    r.GetString();
    // A server that guessed and sent its first exchange packet already: when its
    // preferred method or host-key algorithm is not ours, that packet is skipped
    // (RFC 4253, 7).
    const bool follows = r.GetBoolean();
    ignoreGuess_ = follows && (FirstName(kex) != kKexMethods[0].name || FirstName(hostKey) != kHostKeyAlgorithms[0]);
}

void TSSH2DHGSHA1Kex::SendKexInit() {
    auto& s = session_.Sender;
    s.BeginPacket(SSH2_MSG_KEXINIT);
    uint8_t cookie[16];
    RandomBytes(cookie, 16);
    s.PutBytes(cookie, 16);
    const std::string kex = KexNames(), hostKey = HostKeyNames();
    const std::string ciphers = SSH2CipherList(), macs = SSH2MacList();
    for (const char* list : {kex.c_str(), hostKey.c_str(), ciphers.c_str(), ciphers.c_str(), macs.c_str(), macs.c_str(),
                             kComp, kComp, "", ""})
        s.PutString(list);
    s.PutBoolean(false);
    s.PutUInt32(0);
    I_C.assign(s.Payload.View());
    s.SendPacket();
    sentKexInit_ = true;
}

void TSSH2DHGSHA1Kex::HandleReply(TSSHPacketReceiver& r) {
    // KEXDH_REPLY and KEX_ECDH_REPLY: string K_S, the server's value (mpint f or string
    // Q_S: the same framing), string signature.
    const std::string ks = r.GetString();
    const std::string serverValue = r.GetString();
    const std::string sig = r.GetString();
    BNPtr k = agreement_->Agree(serverValue);
    const EVP_MD* md = method_->digest();
    const std::string h = ExchangeHash(md, V_C, V_S, I_C, I_S, ks, agreement_->ClientValue(),
                                       agreement_->ServerValue(), k.get());

    const TSSHHostKey hostKey(ks);
    if (hostKey.Type() != TSSHHostKey::KeyTypeOf(hostKeyAlgorithm_))
        throw ESSHError("The server sent a " + hostKey.Type() + " host key for " + hostKeyAlgorithm_);
    if (!hostKey.Verify(hostKeyAlgorithm_, sig, h)) throw ESSHError("Host key signature verification failed");
    if (!firstExchange_ && ks != HostKey) throw ESSHError("The server's host key changed during key re-exchange");
    reply_ = {ks, hostKey.Type(), h, std::move(k)};
    FinishReply();
}

void TSSH2DHGSHA1Kex::FinishReply() {
    if (firstExchange_) {
        if (!HostKeyTrusted(session_.Host, reply_.keyType, reply_.hostKey)) return;   // Resume() comes back here
        HostKey = reply_.hostKey;
        session_.SessionId = reply_.hash;
    }

    auto& s = session_.Sender;
    s.BeginPacket(SSH2_MSG_NEWKEYS);
    s.SendPacket();

    // IV, key and MAC key of one direction, as much of each as the choice takes: letters
    // A, C, E for sending, B, D, F for receiving.
    const EVP_MD* md = method_->digest();
    const BIGNUM* k = reply_.k.get();
    const std::string& h = reply_.hash;
    auto keys = [&](const TSSH2CipherSpec& c, const TSSH2MacSpec* m, bool sending) {
        const char* l = sending ? "ACE" : "BDF";
        const std::string& sid = session_.SessionId;
        std::string iv = DeriveKey(md, k, h, l[0], sid, size_t(c.IVLength));
        std::string key = DeriveKey(md, k, h, l[1], sid, size_t(c.KeyLength));
        std::string mk = DeriveKey(md, k, h, l[2], sid, size_t(m ? m->KeyLength : 0));
        auto cipher = MakeSSH2PacketCipher(c, m, sending, iv.data(), key.data(), mk.data());
        for (std::string* s : {&iv, &key, &mk}) OPENSSL_cleanse(s->data(), s->size());
        return cipher;
    };
    newIn_ = keys(*cipherIn_, macIn_, false);
    // Packets after our NEWKEYS go out under the new keys.
    session_.Out = keys(*cipherOut_, macOut_, true);
    agreement_.reset();
    reply_ = {};
    State = TSSH2KexState::AwaitNewKeys;
}

void TSSH2DHGSHA1Kex::Continue(TSSHQuestion) { FinishReply(); }

bool TSSH2DHGSHA1Kex::HandlePacket(TSSHPacketReceiver& r) {
    const uint8_t type = r.MessageType;
    switch (State) {
    case TSSH2KexState::AwaitKexInit:
        if (type != SSH2_MSG_KEXINIT) throw ESSHError("Protocol Error");
        ReadServerKexInit(r);
        if (!sentKexInit_) SendKexInit();
        agreement_ = method_->agreement();
        {
            // KEXDH_INIT (mpint e) and KEX_ECDH_INIT (string Q_C) share number and framing.
            auto& s = session_.Sender;
            s.BeginPacket(SSH2_MSG_KEXDH_INIT);
            s.PutString(agreement_->ClientValue());
            s.SendPacket();
        }
        State = TSSH2KexState::AwaitReply;
        return true;
    case TSSH2KexState::AwaitReply:
        if (ignoreGuess_) {
            ignoreGuess_ = false;
            return true;
        }
        if (type != SSH2_MSG_KEXDH_REPLY) throw ESSHError("Protocol Error");
        HandleReply(r);   // on to AwaitNewKeys, or waiting on the host-key question
        return true;
    case TSSH2KexState::AwaitNewKeys:
        if (type != SSH2_MSG_NEWKEYS) throw ESSHError("newkey failed");
        session_.In = std::move(newIn_);
        State = TSSH2KexState::Done;
        sentKexInit_ = false;
        session_.KexDone();
        if (firstExchange_) {
            firstExchange_ = false;
            return false;  // authentication starts on it
        }
        return true;
    case TSSH2KexState::Done:
        if (type != SSH2_MSG_KEXINIT) return false;
        // The server asks for new keys: the lists are chosen again, same states.
        State = TSSH2KexState::AwaitKexInit;
        return HandlePacket(r);
    }
    return false;
}

}  // namespace norva
