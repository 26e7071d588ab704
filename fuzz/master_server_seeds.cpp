// Writes the seeds of the master server's harness (fuzz_master_steps.h tells their form) into a
// folder: master_server_seeds fuzz/corpus/master_server. Each seed is a small story of hosts and
// browsers: hosts that list under their keys and browsers that list them, copies of a host's session
// or of its signed registration, wrong identifiers, a host back on a new connection, hosts let go and
// a newcomer to a full master, and messages cut or too long.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_keys.h"
#include "fuzz_master_steps.h"
#include "game/network/host_session.h"
#include "game/network/listed_identifier.h"
#include "host_wire.h"

using namespace fuzz_master;

namespace {

using Bytes = std::vector<uint8_t>;

std::string IdentityOf(size_t key) { return ListedIdentifier(fuzz_keys::FuzzKeyOf(key).Public()); }

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// A host's description as the game registers it (the identifier is the harness's to set).
HostWire Host(uint8_t session, const std::string& name = "Host")
{
    HostWire h;
    h.Key = 0x21;
    for (size_t i = 0; i < h.Instance.size(); ++i)
        h.Instance[i] = uint8_t(session + i);
    h.HostText = "10.0.0.1";
    h.Port = {0xFE, 0x08, 0, 0};
    h.HostName = name;
    h.HostDescr = "a server";
    h.Version = {0x1B, 0x10};
    h.State = {0, 0, 1};
    h.GameType = "Melee";
    h.GameName = "Cinder";
    h.Players = {8, 1};
    return h;
}

// A GUID of the form that names the host of that key.
HostWire Named(HostWire h, size_t key, uint32_t drawn)
{
    h.Instance = HostSessionInstance(IdentityOf(key), drawn);
    return h;
}

// The wire form in the clear.
Bytes Clear(const HostWire& h)
{
    Bytes wire = WriteHostWire(h);
    ScrambleWire(wire.data(), wire.size());
    return wire;
}

class Seed {
public:
    void Step(fuzz_master::Step step, int slot, const Bytes& payload)
    {
        Out.push_back(StepOf(step, slot));
        Out.push_back(uint8_t(payload.size()));
        Out.push_back(uint8_t(payload.size() >> 8));
        Out.insert(Out.end(), payload.begin(), payload.end());
    }
    // Connect data: the key byte and the identifier in 30 bytes.
    static Bytes ConnectData(const std::string& identifier)
    {
        Bytes d(31, 0);
        d[0] = 0x37;
        std::memcpy(d.data() + 1, identifier.data(), std::min<size_t>(identifier.size(), 30));
        return d;
    }
    void Connect(int slot, const std::string& identifier = "HOST")
    {
        Step(fuzz_master::Connect, slot, ConnectData(identifier));
    }
    // A registration the key signs over the challenge of the connection of slot + over.
    void Signed(int slot, uint8_t how, uint8_t over, const Bytes& clearWire)
    {
        Bytes payload = {how, over};
        payload.insert(payload.end(), clearWire.begin(), clearWire.end());
        Step(SignedSend, slot, payload);
    }
    void Register(int slot, size_t key, const HostWire& h) { Signed(slot, uint8_t(key), 0, Clear(h)); }
    // A message of the type with the bytes after it.
    void Send(int slot, uint16_t type, const Bytes& rest = {})
    {
        Bytes m = {uint8_t(type), uint8_t(type >> 8)};
        m.insert(m.end(), rest.begin(), rest.end());
        Step(fuzz_master::Send, slot, m);
    }
    // A list query for every host (an empty identifier) or one.
    void Query(int slot, const std::string& identifier = "")
    {
        Bytes q(31, 0);
        q[0] = 0x44;
        std::memcpy(q.data() + 1, identifier.data(), std::min<size_t>(identifier.size(), 29));
        Send(slot, 1010, q);
    }
    void Leave(int slot) { Step(fuzz_master::Leave, slot, {}); }
    void Wait(uint8_t seconds) { Step(fuzz_master::Wait, 0, {seconds}); }

    Bytes Out;
};

void Write(const std::filesystem::path& folder, const char* name, const Seed& seed)
{
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.Out.data()), std::streamsize(seed.Out.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    {  // A host listed, a browser that lists it (all, and by its identity in lower case), the host
        // leaving while the browser listens, the browser that stops.
        Seed s;
        s.Connect(0);
        s.Register(0, 0, Host(1));
        s.Connect(1, "BROWSER");
        s.Query(1);
        s.Query(1, Lower(IdentityOf(0)));
        s.Leave(0);
        s.Send(1, 1020);
        s.Wait(30);
        Write(folder, "list_and_leave", s);
    }
    {  // Copies of a session: a GUID that names host 0 registered by key 1; a drawn GUID of key 2's
        // registered by key 3 while key 2 lists it and after it left, then key 2 back with it.
        Seed s;
        s.Connect(0);
        s.Register(0, 0, Named(Host(1), 0, 7));
        s.Connect(2);
        s.Register(2, 1, Named(Host(1), 0, 7));
        s.Connect(3);
        s.Register(3, 2, Host(0x40));
        s.Connect(4);
        s.Register(4, 3, Host(0x40));
        s.Leave(3);
        s.Register(4, 3, Host(0x40));
        s.Connect(5);
        s.Register(5, 2, Host(0x40));
        s.Leave(2);
        Write(folder, "copied_session", s);
    }
    {  // Signed registrations replayed: key 1's for slot 2 sent from slot 3, and slot 4's from its
        // earlier connection; then slot 4 signs for the connection it has.
        Seed s;
        s.Connect(2);
        s.Register(2, 1, Host(0x10));
        s.Connect(3);
        s.Signed(3, 1, Slots - 1, Clear(Host(0x10)));
        s.Connect(4);
        s.Register(4, 4, Host(0x20));
        s.Leave(4);
        s.Connect(4);
        s.Signed(4, 4 | EarlierChallenge, 0, Clear(Host(0x20)));
        s.Register(4, 4, Host(0x20));
        Write(folder, "replayed", s);
    }
    {  // Identifiers: one that is not the key's identity, the key's own in lower case, another key's;
        // a second key on a connection that registered one.
        Seed s;
        HostWire h = Host(1);
        s.Connect(0);
        h.Identifier = "HOST-A";
        s.Signed(0, 0 | KeepIdentifier, 0, Clear(h));
        h.Identifier = Lower(IdentityOf(0));
        s.Signed(0, 0 | KeepIdentifier, 0, Clear(h));
        s.Connect(1);
        h.Identifier = IdentityOf(2);
        s.Signed(1, 1 | KeepIdentifier, 0, Clear(h));
        s.Register(1, 1, Host(2));
        s.Register(1, 2, Host(3));
        s.Connect(7, "BROWSER");
        s.Query(7);
        Write(folder, "identifiers", s);
    }
    {  // A host back on a new connection of its address with its session, before its earlier one
        // went: the newcomer lists it; the earlier one registers again, leaves; a new session.
        Seed s;
        s.Connect(0);
        s.Register(0, 0, Named(Host(1), 0, 1));
        s.Connect(6);
        s.Register(6, 0, Named(Host(1), 0, 1));
        s.Connect(1, "BROWSER");
        s.Query(1);
        s.Register(0, 0, Named(Host(1), 0, 1));
        s.Leave(0);
        s.Query(1);
        s.Register(6, 0, Named(Host(1), 0, 2));
        Write(folder, "host_back", s);
    }
    {  // A listed host, an idle connection and time passing; a late host with a long description and
        // texts with control characters; hosts settled.
        Seed s;
        s.Connect(0);
        s.Register(0, 0, Host(1));
        s.Connect(1, "IDLE");
        s.Wait(200);
        s.Connect(2, "LATE");
        HostWire late = Host(0x11, "Late\r\nmaster: line\a");
        late.HostDescr = std::string(200, 'x');
        late.GameName = std::string(52, '\t');
        s.Register(2, 1, late);
        s.Wait(61);
        s.Connect(7);
        s.Register(0, 0, Host(1));
        Write(folder, "let_go", s);
    }
    {  // Eight hosts of eight keys over six addresses and browsers beside them, all settled, a
        // newcomer to a full master, lists that start at another address each time, an abandoned
        // connect.
        Seed s;
        for (int slot = 0; slot < 8; ++slot) {
            s.Connect(slot);
            s.Signed(slot, uint8_t(slot | NameSession), 0, Clear(Host(uint8_t(slot * 16))));
        }
        for (int slot = 8; slot < 18; ++slot)
            s.Connect(slot, "BROWSER-" + std::to_string(slot));
        s.Wait(61);
        s.Step(Replace, 20, Seed::ConnectData("NEWCOMER"));
        s.Connect(19, "BROWSER");
        for (int list = 0; list < 5; ++list)
            s.Query(19);
        s.Step(Abandon, 21, Seed::ConnectData("GONE"));
        Write(folder, "many_hosts_replaced", s);
    }
    {  // An address with more connections than the master takes from one: the last is refused, also
        // as a newcomer to a full master; one of them leaves and the last comes in.
        Seed s;
        for (int slot = 15; slot < Slots; ++slot)
            s.Connect(slot, "CROWD-" + std::to_string(slot));
        s.Step(Replace, Slots - 1, Seed::ConnectData("CROWD"));
        s.Leave(15);
        s.Connect(Slots - 1);
        s.Register(Slots - 1, 5, Host(9));
        Write(folder, "full_address", s);
    }
    {  // Messages cut or too long: connect data of 30 bytes and one without an end; a signed step
        // without its wire form, one cut, one too long; a registration unsigned and with a proof
        // of zeros; a query of 32 bytes, a message of one byte, a stop of three.
        Seed s;
        s.Step(fuzz_master::Connect, 0, Bytes(30, 0x37));
        s.Connect(0);
        s.Step(SignedSend, 0, {0});
        Bytes wire = Clear(Host(1));
        s.Signed(0, 0, 0, Bytes(wire.begin(), wire.end() - 5));
        Bytes longWire = wire;
        longWire.resize(MaxHostWire + 8, 'x');
        s.Signed(0, 0, 0, longWire);
        HostWire named = Host(1);
        named.Identifier = IdentityOf(0);
        const Bytes clear = Clear(named);
        s.Send(0, 1000, clear);
        Bytes zeros = clear;
        zeros.resize(clear.size() + 96, 0);
        s.Send(0, 1000, zeros);
        s.Send(0, 1010, Bytes(30, 0));
        s.Step(fuzz_master::Send, 0, {0xE8});
        s.Send(0, 1020, {'x'});
        s.Connect(1, std::string(30, 'A'));
        Write(folder, "bad_sizes", s);
    }
    return 0;
}
