// The client side of the identification and algorithm negotiation, fed scripted bytes.
#include "net/sshsession/knownhosts.h"
#include "net/sshsession/ssh2session.h"
#include "net/sshsession/sshclient.h"

#include "net/ssh/sshmsg.h"
#include "net/ssh/sshutil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace norva;

namespace {

// A plaintext SSH-2 packet (before any keys).
std::string Packet(const std::string& payload) {
    // Padding makes 4+1+payload+pad a multiple of 8 and is at least 4 bytes. Example: a 10-byte
    // payload gives (10+5)%8 = 7, so pad = 1, which is raised to 9, and the packet is 4+1+10+9 =
    // 24 bytes.
    size_t pad = 8 - (payload.size() + 5) % 8;
    if (pad < 4) pad += 8;
    std::string p;
    const uint32_t len = uint32_t(1 + payload.size() + pad);
    // The packet length, written big-endian, counts the padding-length byte, the payload and the
    // padding but not itself. No MAC follows, as no keys are in use yet.
    p += char(len >> 24), p += char(len >> 16), p += char(len >> 8), p += char(len);
    p += char(pad);
    p += payload;
    p += std::string(pad, '\0');
    return p;
}

// An SSH string is a big-endian uint32 byte count followed by the bytes, so Str("") is four zero
// bytes.
std::string Str(const std::string& s) {
    std::string p;
    const uint32_t n = uint32_t(s.size());
    p += char(n >> 24), p += char(n >> 16), p += char(n >> 8), p += char(n);
    return p + s;
}

// These are the server's name-lists as the scripted host offers them. With the defaults the client
// settles on curve25519-sha256, ssh-ed25519, aes128-ctr+hmac-sha1 out and 3des-cbc+hmac-sha2-256
// in.
struct Lists {
    std::string kex = "curve25519-sha256,diffie-hellman-group1-sha1";
    std::string hostKey = "ssh-ed25519,ssh-dss";
    std::string cipherCS = "aes128-ctr,3des-cbc", cipherSC = "3des-cbc";
    std::string macCS = "hmac-sha1", macSC = "hmac-sha2-256,hmac-sha1";
    std::string compCS = "none", compSC = "none,zlib@openssh.com";
};

std::string KexInit(const Lists& l) {
    // The message is built as the type byte, a 16-byte cookie, then the eight name-lists in
    // protocol order: kex, host key, then each pair of cipher, MAC and compression lists,
    // client-to-server first.
    std::string p(1, char(SSH2_MSG_KEXINIT));
    p += std::string(16, 'c');
    for (const auto* s : {&l.kex, &l.hostKey, &l.cipherCS, &l.cipherSC, &l.macCS, &l.macSC,
                          &l.compCS, &l.compSC})
        p += Str(*s);
    // The two language lists are empty, then come first_kex_packet_follows = false and the
    // reserved uint32 of zero.
    p += Str("") + Str("");
    p += std::string(1, '\0') + std::string(4, '\0');
    return p;
}

Lists StrictLists() {
    Lists l;
    // The server's strict-kex marker goes last, where it cannot be chosen as a method ahead of the
    // real ones.
    l.kex += ",kex-strict-s-v00@openssh.com";
    return l;
}

// A client fed the given server bytes; records what it sent and reported.
struct Scripted {
    TSSHClient client;
    std::string sent;
    std::vector<std::string> errors;
    int closeRequests = 0;
    Scripted() {
        // Every byte the client writes is kept. Returning n reports the whole write as accepted.
        client.SendRaw = [this](const void* d, int n) {
            sent.append(static_cast<const char*>(d), size_t(n));
            return n;
        };
        client.OnError = [this](const std::string& m) { errors.push_back(m); };
        // Stopping inside the callback makes a close request end the session, as a real connection
        // would.
        client.OnCloseRequest = [this] { ++closeRequests; client.Stop(); };
        client.Start();
    }
    void Feed(const std::string& s) { client.Feed(s.data(), int(s.size())); }
};

// Our first name that the server also offers wins, whatever the server's order; a list
// with nothing in common ends with its error and what the host offered.
TEST(Negotiation, AlgorithmListsMatchWholeNames) {
    struct Case {
        const char* name;
        void (*edit)(Lists&);
        const char* error;    // nullptr: accepted (the client goes on to its init message)
        std::string offered;  // the list named in the error
        const char* kex = "curve25519-sha256";
        const char* hostKey = "ssh-ed25519";
        // Sending and receiving cipher and MAC agreed.
        const char* out = "aes128-ctr+hmac-sha1";
        // The in and out strings are "cipher+mac". With an AEAD cipher they are the cipher name
        // alone, as the AEAD cases expect.
        const char* in = "3des-cbc+hmac-sha2-256";
    } cases[] = {
        {"modern_server_with_legacy_enabled", [](Lists&) {}, nullptr, ""},
        {"our_order_not_the_servers",
         [](Lists& l) {
             // ecdh-sha2-nistp384 is expected, not the server's first entry, so the client's own
             // list order decides which common name wins.
             l.kex = "diffie-hellman-group1-sha1,ecdh-sha2-nistp384,diffie-hellman-group14-sha256";
             // rsa-sha2-256 wins over ssh-dss and ssh-rsa, matching the client's order
             // rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-dss.
             l.hostKey = "ssh-dss,ssh-rsa,rsa-sha2-256";
         },
         nullptr, "", "ecdh-sha2-nistp384", "rsa-sha2-256"},
        {"only_the_old_ones", [](Lists& l) { l.kex = "diffie-hellman-group1-sha1"; l.hostKey = "ssh-dss"; },
         nullptr, "", "diffie-hellman-group1-sha1", "ssh-dss"},
        {"no_common_kex",
         [](Lists& l) { l.kex = "sntrup761x25519-sha512@openssh.com,diffie-hellman-group-exchange-sha256"; },
         "Can not agree kex", "sntrup761x25519-sha512@openssh.com,diffie-hellman-group-exchange-sha256"},
        {"empty_kex_list", [](Lists& l) { l.kex = ""; }, "Can not agree kex", "nothing"},
        {"certificates_only", [](Lists& l) { l.hostKey = "ssh-ed25519-cert-v01@openssh.com"; },
         "Can not agree hostkey", "ssh-ed25519-cert-v01@openssh.com"},
        {"dss_certificate_is_not_dss",
         [](Lists& l) { l.hostKey = "ssh-dss-cert-v01@openssh.com"; }, "Can not agree hostkey",
         "ssh-dss-cert-v01@openssh.com"},
        {"no_common_cipher_client_to_server", [](Lists& l) { l.cipherCS = "aes128-cbc"; },
         "Can not agree cipher", "aes128-cbc"},
        {"no_common_cipher_server_to_client", [](Lists& l) { l.cipherSC = "aes256-cbc,3des-cbc-x"; },
         "Can not agree cipher", "aes256-cbc,3des-cbc-x"},
        {"our_cipher_and_mac_order_not_the_servers",
         [](Lists& l) {
             l.cipherCS = "aes256-ctr,aes128-gcm@openssh.com,3des-cbc";
             l.cipherSC = "3des-cbc,aes192-ctr";
             l.macSC = "hmac-sha1,hmac-sha2-512,hmac-sha2-512-etm@openssh.com";
         },
         nullptr, "", "curve25519-sha256", "ssh-ed25519", "aes128-gcm@openssh.com",
         "aes192-ctr+hmac-sha2-512-etm@openssh.com"},
        // An AEAD cipher brings its own integrity: the MAC lists need not agree then.
        {"aead_ciphers_need_no_common_mac",
         [](Lists& l) {
             l.cipherCS = "chacha20-poly1305@openssh.com", l.cipherSC = "aes256-gcm@openssh.com";
             // hmac-md5 alone fails in no_mac_server_to_client, but here it is accepted because
             // both directions use AEAD ciphers.
             l.macCS = "umac-64@openssh.com", l.macSC = "hmac-md5";
         },
         nullptr, "", "curve25519-sha256", "ssh-ed25519", "chacha20-poly1305@openssh.com", "aes256-gcm@openssh.com"},
        {"aead_one_way_needs_a_mac_the_other",
         [](Lists& l) { l.cipherCS = "aes128-gcm@openssh.com", l.macSC = "hmac-md5"; }, "Can not agree hmac",
         "hmac-md5"},
        {"etm_mac_is_not_hmac_sha1", [](Lists& l) { l.macCS = "hmac-sha1-etm@openssh.com"; },
         "Can not agree hmac", "hmac-sha1-etm@openssh.com"},
        {"no_mac_server_to_client", [](Lists& l) { l.macSC = "hmac-md5"; }, "Can not agree hmac", "hmac-md5"},
        {"compression_required", [](Lists& l) { l.compCS = "zlib"; }, "Can not agree compression", "zlib"},
    };
    // Each case gets a fresh client. The identification and the server's first packet arrive in a
    // single read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lists l;
        c.edit(l);
        Scripted s;
        s.Feed("SSH-2.0-Scripted\r\n" + Packet(KexInit(l)));
        // The client's identification is sent before anything else, whether or not negotiation
        // succeeds.
        ASSERT_TRUE(s.sent.starts_with("SSH-2.0-NorvaSSH\r\n"));
        if (c.error) {
            // On failure there is exactly one error, which quotes the server's list for the
            // failing algorithm, followed by one close request.
            EXPECT_EQ(s.errors, std::vector<std::string>{std::string(c.error) + " (the host offers: " + c.offered + ")"});
            EXPECT_EQ(s.closeRequests, 1);
        } else {
            EXPECT_TRUE(s.errors.empty()) << s.errors.front();
            // Our KEXINIT offers today's methods first and the old one last.
            EXPECT_NE(s.sent.find("curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256"),
                      std::string::npos);
            EXPECT_NE(s.sent.find("diffie-hellman-group14-sha1,diffie-hellman-group1-sha1"), std::string::npos);
            EXPECT_NE(s.sent.find("ssh-ed25519,ecdsa-sha2-nistp256"), std::string::npos);
            EXPECT_NE(s.sent.find("rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-dss"), std::string::npos);
            // Session() is read through a cast to TSSH2Session. An SSH-2 server line must yield
            // that session type.
            auto* s2 = dynamic_cast<TSSH2Session*>(s.client.Session());
            ASSERT_NE(s2, nullptr);
            EXPECT_EQ(s2->Kex.Method(), c.kex);
            EXPECT_EQ(s2->Kex.HostKeyAlgorithm(), c.hostKey);
            // true selects the sending (client-to-server) direction, false the receiving one.
            EXPECT_EQ(s2->Kex.CipherAgreed(true), c.out);
            EXPECT_EQ(s2->Kex.CipherAgreed(false), c.in);
            // Strict key exchange offered at the end of the list.
            EXPECT_NE(s.sent.find("diffie-hellman-group1-sha1,kex-strict-c-v00@openssh.com"), std::string::npos);
            EXPECT_EQ(s.closeRequests, 0);
        }
    }
}

TEST(Negotiation, ServerLineAndFirstPacket) {
    // Each element of reads is fed in its own Feed call. An empty clientLine makes the test also
    // require that nothing at all was sent. An unknown version closes without reporting an error.
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string clientLine;  // "" when nothing may be sent
        std::vector<std::string> errors;
        int closeRequests;
    } cases[] = {
        // A packet in the same read as the server line is not lost: it is the first packet.
        {"packet_with_the_line", {"SSH-2.0-x\r\n" + Packet(std::string(1, char(SSH2_MSG_NEWKEYS)))},
         "SSH-2.0-NorvaSSH\r\n", {"Protocol Error"}, 1},
        {"line_split_and_preceded", {"hello\r\nSSH-", "2.0-x\r", "\n"}, "SSH-2.0-NorvaSSH\r\n", {}, 0},
        {"ssh1_server", {"SSH-1.5-old\n"}, "SSH-1.5-NorvaSSH\n", {}, 0},
        // Other lines may come first: nothing is answered until the identification.
        {"not_ssh_yet", {"HTTP/1.0 400 Bad Request\r\n\r\n"}, "", {}, 0},
        {"unknown_version", {"SSH-3.0-x\r\n"}, "", {}, 1},
        // A server that wants strict key exchange must open with its KEXINIT.
        {"strict_kexinit_not_first",
         {"SSH-2.0-x\r\n" + Packet(std::string(1, char(SSH2_MSG_IGNORE)) + Str("")) + Packet(KexInit(StrictLists()))},
         "SSH-2.0-NorvaSSH\r\n", {"Strict key exchange: KEXINIT was not the first packet"}, 1},
        {"strict_kexinit_first", {"SSH-2.0-x\r\n" + Packet(KexInit(StrictLists()))}, "SSH-2.0-NorvaSSH\r\n", {}, 0},
        {"not_strict_ignore_first",
         {"SSH-2.0-x\r\n" + Packet(std::string(1, char(SSH2_MSG_IGNORE)) + Str("")) + Packet(KexInit(Lists()))},
         "SSH-2.0-NorvaSSH\r\n", {}, 0},
        {"peer_disconnect_text_shown",
         {"SSH-2.0-x\r\n" + Packet(std::string(1, char(SSH2_MSG_DISCONNECT)) +
                                   std::string("\0\0\0\x02", 4) + Str("no matching cipher") + Str(""))},
         "SSH-2.0-NorvaSSH\r\n", {std::string("\xA6\xF8\xAA" "A\xBE\xB9\xC3\xF6\xB3\xAC\xA4" "F\xB3s\xBDu\xA1G") + "no matching cipher"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s;
        for (const auto& r : c.reads) s.Feed(r);
        // starts_with("") always holds, so for the no-reply cases the check that matters is the
        // empty-output check below.
        EXPECT_TRUE(s.sent.starts_with(c.clientLine)) << s.sent;
        if (c.clientLine.empty()) {
            EXPECT_TRUE(s.sent.empty());
        }
        EXPECT_EQ(s.errors, c.errors);
        EXPECT_EQ(s.closeRequests, c.closeRequests);
    }
}

// 9000 bytes with no line end are taken as not SSH. The client closes without reporting an error
// and without sending its own line.
TEST(Negotiation, LinesThatNeverEndCloseSilently) {
    Scripted s;
    s.Feed(std::string(9000, 'x'));
    EXPECT_EQ(s.closeRequests, 1);
    EXPECT_TRUE(s.errors.empty());
    EXPECT_TRUE(s.sent.empty());
}

// Send returns -1 both before and after the identification, because no channel is open yet.
// Receive returns 0 when nothing is buffered.
TEST(Negotiation, SendBeforeTheChannelIsRefused) {
    Scripted s;
    EXPECT_EQ(s.client.Send("ls\r", 3), -1);
    s.Feed("SSH-2.0-x\r\n");
    EXPECT_EQ(s.client.Send("ls\r", 3), -1);
    char buf[8];
    EXPECT_EQ(s.client.Receive(buf, sizeof buf), 0);
}

}  // namespace

namespace {

TEST(Negotiation, UnreadChannelDataIsBounded) {
    Scripted s;
    const std::string chunk(1 << 20, 'x');
    // Nine 1 MiB chunks of unread data are accepted, and the tenth throws ESSHError. The limit
    // therefore lies between 9 and 10 MiB.
    for (int i = 0; i < 9; ++i)
        s.client.ChannelData(reinterpret_cast<const uint8_t*>(chunk.data()), int(chunk.size()));
    EXPECT_THROW(s.client.ChannelData(reinterpret_cast<const uint8_t*>(chunk.data()), int(chunk.size())),
                 ESSHError);
    // What is read makes room again.
    std::string buf(1 << 20, '\0');
    // Receive returns at most the buffer size, so exactly 1 MiB is read and 8 MiB stay buffered.
    EXPECT_EQ(s.client.Receive(buf.data(), int(buf.size())), 1 << 20);
    // With 8 MiB buffered, another 1 MiB chunk fits under the limit again.
    EXPECT_NO_THROW(s.client.ChannelData(reinterpret_cast<const uint8_t*>(chunk.data()), int(chunk.size())));
}

}  // namespace
