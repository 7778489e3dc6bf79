// Our packet layer and primitives against a real OpenSSH sshd on loopback: the
// group-1 exchange with an ssh-dss host key, then 3des-cbc + hmac-sha1 packets both ways.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "net/ssh/ssh2algs.h"
#include "net/ssh/sshdh.h"
#include "net/ssh/sshdsa.h"
#include "net/ssh/sshhash.h"
#include "net/ssh/sshmac.h"
#include "net/ssh/sshmsg.h"
#include "net/ssh/sshpacket.h"
#include "net/ssh/sshsession.h"
#include "net/sshcrypto/tools.h"

using namespace norva;
using namespace sshtest;

namespace {

// Path of the server binary: the test skips when it is absent, and otherwise the launcher runs it
// once for each incoming connection.
const char* kSshd = "/usr/sbin/sshd";

// Returns a connected TCP socket to the loopback address on port, or -1 when the connection is
// refused.
int Connect(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    timeval tv{15, 0};  // a stuck peer fails the test instead of hanging it
    // With this set, a recv that waits longer than 15 seconds returns an error, and Pump treats
    // that as the connection ending.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

// sshd started per connection (sshd -i) by a launcher on a port the system chose
// (tests/peers/inetd.py, which prints it), restricted to what our client speaks.
class Sshd {
public:
    // Makes a DSA host key and a config in the scratch directory, forks the launcher with its
    // stdout on a pipe and its stderr in sshd.log, then takes the port from the launcher's first
    // output line. Returns false when the scratch directory or python3 is missing, when the pipe
    // fails, or when no positive port arrives.
    bool Start() {
        if (dir_.Path().empty() || !HaveProgram("/usr/bin/python3")) return false;
        RunTool("ssh-keygen -q -t dsa -N '' -f " + dir_.File("host_dsa"));
        // Each algorithm list names only what Client offers in its KEXINIT, so negotiation can
        // settle on nothing else. PasswordAuthentication is what makes the final USERAUTH_FAILURE
        // list "password", which the test checks.
        dir_.Write("sshd_config", "HostKey " + dir_.File("host_dsa") +
                                      "\nHostKeyAlgorithms ssh-dss\nKexAlgorithms diffie-hellman-group1-sha1\n"
                                      "Ciphers 3des-cbc\nMACs hmac-sha1\nPidFile none\nUsePAM no\n"
                                      "StrictModes no\nPasswordAuthentication yes\n");
        mkdir("/run/sshd", 0755);  // privilege separation folder, as the service makes it
        int out[2];
        if (pipe(out) != 0) return false;
        pid_ = fork();
        // Child: stderr goes to the log and stdout to the pipe, then exec. _exit(127) is reached
        // only if execl fails, and it leaves the process without running the parent's cleanup.
        if (pid_ == 0) {
            const std::string log = dir_.File("sshd.log"), cfg = dir_.File("sshd_config");
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 2);
            dup2(out[1], 1);
            close(out[0]);
            // After "--" comes the server's own command line: -i serves one session on
            // stdin/stdout, -e sends its log to stderr (so into sshd.log), and -f names the
            // config.
            execl("/usr/bin/python3", "python3", NORVA_SOURCE_DIR "/tests/peers/inetd.py", "--", kSshd, "-i", "-e",
                  "-f", cfg.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent closes its copy of the write end so that read sees end-of-file if the child
        // exits without printing.
        close(out[1]);
        // Line 1 of the launcher's output is its port (bounded wait).
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        char ch;
        // Reads one byte at a time until a newline. Each byte waits at most 20 seconds, and the
        // loop stops on timeout, end of file or a read error.
        while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1 && read(out[0], &ch, 1) == 1)
            line += ch;
        close(out[0]);
        // atoi gives 0 for an empty or non-numeric line, so Start then returns false.
        port_ = std::atoi(line.c_str());
        return port_ > 0;
    }
    ~Sshd() {
        // pid_ stays -1 when Start never forked, so nothing is signalled. waitpid reaps the
        // launcher after SIGTERM.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    int Port() const { return port_; }
    std::string Log() const { return dir_.Read("sshd.log"); }

private:
    ScratchDir dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// SSH string encoding (a 4-byte big-endian length, then the bytes), used to build the exchange
// hash input.
std::string Str(std::string_view s) {
    TSSHBuffer b;
    b.PutString(s);
    return std::string(b.View());
}

// SSH-2 mpint encoding, used for e, f and the shared secret in the exchange hash and in key
// derivation.
std::string Mp(const BIGNUM* v) {
    TSSHBuffer b;
    b.PutMPInt2(v);
    return std::string(b.View());
}

// A minimal client driving the exchange far enough to run keyed packets both ways.
class Client : public TSSHSession, public TSSH2Keys {
public:
    // Sent with only a line feed. It is also hashed as the client version, so it must equal the
    // sent line without its line ending.
    static constexpr const char* kVersion = "SSH-2.0-NorvaSSH";

    explicit Client(int fd) : fd_(fd) {
        // Writes go straight to the socket. MSG_NOSIGNAL makes a closed peer return an error
        // instead of raising SIGPIPE.
        RawSender = [this](const void* d, int n) { return int(send(fd_, d, size_t(n), MSG_NOSIGNAL)); };
    }
    TSSHPacketReceiver* PacketReceiver() override { return &receiver; }
    void PeerDisconnected(int reason) override {
        log.push_back("disconnect " + std::to_string(reason));
        TSSHSession::PeerDisconnected(reason);
    }

    // Drives the exchange as a chain: the server KEXINIT triggers our KEXINIT and KEXDH_INIT. The
    // reply is verified, NEWKEYS is sent and keys are derived. The server NEWKEYS installs inbound
    // keys and sends the probes. SERVICE_ACCEPT starts a "none" authentication, and its FAILURE
    // sets done.
    TSSHPacketResult HandlePacket(TSSHPacketReceiver& r) override {
        log.push_back("msg " + std::to_string(r.MessageType));
        switch (r.MessageType) {
        case SSH2_MSG_KEXINIT: {
            // The whole payload, type byte included, is kept because the exchange hash takes it in
            // that form.
            serverKexinit = std::string(1, char(SSH2_MSG_KEXINIT)) + std::string(r.Rest());
            sender.BeginPacket(SSH2_MSG_KEXINIT);
            std::string cookie(16, '\0');
            RandomBytes(cookie.data(), 16);
            sender.PutBytes(cookie.data(), 16);
            // The ten name-lists in KEXINIT order: key exchange, host key, cipher and MAC for each
            // direction, compression for each direction, then two empty language lists.
            for (const char* n : {"diffie-hellman-group1-sha1", "ssh-dss", "3des-cbc", "3des-cbc", "hmac-sha1",
                                  "hmac-sha1", "none", "none", "", ""})
                sender.PutString(n);
            sender.PutBoolean(false);
            sender.PutUInt32(0);
            // Captured before SendPacket from the payload as built, type byte included, for the
            // exchange hash.
            clientKexinit = std::string(sender.Payload.View());
            sender.SendPacket();
            dh.GenerateKey(320);
            sender.BeginPacket(SSH2_MSG_KEXDH_INIT);
            sender.PutMPInt(dh.PublicKey());
            sender.SendPacket();
            break;
        }
        case SSH2_MSG_KEXDH_REPLY: {
            // The reply fields are read in wire order: host key blob, the server's public value f,
            // then the signature.
            const std::string hostKey = r.GetString();
            BNPtr f = NewBN();
            r.GetMPInt(f.get());
            const std::string sig = r.GetString();
            BNPtr k = dh.ComputeSecret(f.get());
            TSSHSHA1 h;
            // The hash covers both version lines, both KEXINIT payloads, the host key, e, f and
            // the shared secret, in this order. A change in order or encoding gives a hash that
            // the server's signature does not match.
            h.Update(Str(kVersion) + Str(serverVersion) + Str(clientKexinit) + Str(serverKexinit) + Str(hostKey) +
                     Mp(dh.PublicKey()) + Mp(f.get()) + Mp(k.get()));
            exchangeHash = h.Final();
            TSSHDSA dsa;
            dsa.ReadPublicKey(hostKey);
            signatureValid = dsa.Verify(sig, exchangeHash.data(), exchangeHash.size());
            // One flipped bit must make Verify fail, which shows the result depends on the hash
            // and is not always true.
            std::string tampered = exchangeHash;
            tampered[0] ^= 1;
            tamperedAccepted = dsa.Verify(sig, tampered.data(), tampered.size());
            if (!signatureValid) throw ESSHError("host key signature refused");
            // NEWKEYS is sent before Out is replaced, so it still goes out in the clear. Every
            // later outgoing packet uses the new keys.
            sender.BeginPacket(SSH2_MSG_NEWKEYS);
            sender.SendPacket();
            const std::string mk = Mp(k.get());
            // Each key is SHA-1 over secret, hash, letter and session id (here the same hash),
            // extended once with SHA-1 over secret, hash and the first block. That gives 40 bytes,
            // enough for the 24-byte 3des key and the 20-byte SHA-1 MAC key.
            auto derive = [&](char letter) {
                std::string k1 = TSSHSHA1::Digest(mk + exchangeHash + letter + exchangeHash);
                return k1 + TSSHSHA1::Digest(mk + exchangeHash + k1);
            };
            const TSSH2CipherSpec& des = *FindSSH2Cipher("3des-cbc");
            const TSSH2MacSpec* sha1 = FindSSH2Mac("hmac-sha1");
            Out = MakeSSH2PacketCipher(des, sha1, true, derive('A').data(), derive('C').data(),
                                       derive('E').data());
            // Inbound keys wait in inKeys until the server's NEWKEYS. Installing them earlier
            // would fail on the server's last packets sent in the clear.
            inKeys = MakeSSH2PacketCipher(des, sha1, false, derive('B').data(), derive('D').data(),
                                          derive('F').data());
            break;
        }
        case SSH2_MSG_NEWKEYS:
            In = std::move(inKeys);
            // A large message, then one sshd does not know (it answers UNIMPLEMENTED
            // with our sequence number for it), then the service request.
            sender.BeginPacket(SSH2_MSG_IGNORE);
            sender.PutString(std::string(16384, 'i'));
            sender.SendPacket();
            // SeqOut is the number the next packet gets, which is what the server's UNIMPLEMENTED
            // must echo. For example, with KEXINIT, KEXDH_INIT, NEWKEYS and IGNORE numbered 0 to
            // 3, the probe is 4.
            probeSeq = SeqOut;
            sender.BeginPacket(7);
            sender.SendPacket();
            sender.BeginPacket(SSH2_MSG_SERVICE_REQUEST);
            sender.PutString("ssh-userauth");
            sender.SendPacket();
            break;
        case SSH2_MSG_UNIMPLEMENTED:
            // Widened so that -1 can still mean no UNIMPLEMENTED arrived.
            unimplementedSeq = int64_t(r.GetUInt32());
            break;
        case SSH2_MSG_SERVICE_ACCEPT:
            service = r.GetString();
            // The server rejects the "none" method and replies with the list of methods it
            // accepts, which ends the run.
            sender.BeginPacket(SSH2_MSG_USERAUTH_REQUEST);
            sender.PutString("nobody");
            sender.PutString("ssh-connection");
            sender.PutString("none");
            sender.SendPacket();
            break;
        case SSH2_MSG_USERAUTH_FAILURE:
            methods = r.GetString();
            done = true;
            break;
        default:
            break;
        }
        // Every type counts as handled, the ignored default ones included.
        return TSSHPacketResult::Handled;
    }

    // Reads and frames until done, closed, or the peer stops answering.
    void Pump() {
        // Closing is set by PeerDisconnected, so a DISCONNECT from the server also ends the loop.
        while (!done && !Closing) {
            // Room is reserved before recv writes into Tail; Extend then commits only the n bytes
            // actually received.
            InBuffer.EnsureRoom(5000);
            const ssize_t n = recv(fd_, InBuffer.Tail(), 5000, 0);
            if (n <= 0) {
                log.push_back("connection ended");
                return;
            }
            InBuffer.Extend(int(n));
            // Frames and handles every complete packet; a partial one stays in InBuffer for the
            // next recv.
            receiver.ConsumeInput(InBuffer);
        }
    }

    std::string serverVersion, serverKexinit, clientKexinit, exchangeHash, service, methods;
    std::vector<std::string> log;
    // tamperedAccepted starts true so the test fails if the tampered check never runs.
    bool signatureValid = false, tamperedAccepted = true, done = false;
    uint32_t probeSeq = 0;
    int64_t unimplementedSeq = -1;
    TSSHDH dh;
    std::unique_ptr<TSSH2PacketCipher> inKeys;
    TSSH2PacketSender sender{*this, *this};
    // Declared after sender because its initializer takes sender, which the receiver uses for its
    // own replies.
    TSSH2PacketReceiver receiver{*this, *this, sender};

private:
    // Not owned: the test closes the socket.
    int fd_;
};

TEST(OpenSSHPeer, ExchangeAndKeyedPacketsBothWays) {
    if (!HaveProgram(kSshd)) GTEST_SKIP() << "OpenSSH server (" << kSshd << ") is not installed";
    Sshd sshd;
    ASSERT_TRUE(sshd.Start()) << "sshd did not start:\n" << sshd.Log();
    const int fd = Connect(sshd.Port());
    ASSERT_GE(fd, 0);
    Client client(fd);
    const std::string line = std::string(Client::kVersion) + "\n";
    ASSERT_EQ(send(fd, line.data(), line.size(), MSG_NOSIGNAL), ssize_t(line.size()));

    // The server's identification line; bytes after it belong to the packet layer.
    std::string head;
    char ch;
    while (head.find('\n') == std::string::npos && recv(fd, &ch, 1, 0) == 1) head += ch;
    // Stored without the line ending because it is hashed as the server version.
    client.serverVersion = Trim(head);
    ASSERT_TRUE(client.serverVersion.rfind("SSH-2.0-OpenSSH", 0) == 0) << head;

    std::string error;
    // Signature and packet-layer failures arrive as ESSHError. Catching them lets the socket close
    // and the trace and server log print.
    try {
        client.Pump();
    } catch (const ESSHError& e) {
        error = e.what();
    }
    close(fd);
    std::string trace;
    for (const auto& l : client.log) trace += l + "; ";
    ASSERT_EQ(error, "") << trace << "\n" << sshd.Log();
    EXPECT_TRUE(client.signatureValid);
    EXPECT_FALSE(client.tamperedAccepted);
    EXPECT_NE(client.serverKexinit.find("diffie-hellman-group1-sha1"), std::string::npos);
    // The number the server echoed must match the one computed before sending the probe.
    EXPECT_EQ(client.unimplementedSeq, int64_t(client.probeSeq)) << trace;
    EXPECT_EQ(client.service, "ssh-userauth") << trace;
    EXPECT_NE(client.methods.find("password"), std::string::npos) << client.methods;
    EXPECT_TRUE(client.done) << trace << "\n" << sshd.Log();
}

}  // namespace
