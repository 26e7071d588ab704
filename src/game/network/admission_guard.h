#pragma once
// What the server remembers of the connects it refused or the players it dropped, to slow down what a
// peer repeats: wrong passwords slow an address down (a few tries at once, then one every
// PasswordRetrySeconds), and a player dropped for his messages (malformed ones or a sustained excess
// over a budget) cannot come straight back with fresh budgets: his identifier waits
// DroppedIdentifierSeconds from the address he was dropped from, and that address
// DroppedAddressSeconds under any identifier. A drop never costs the identifier anything from
// another address: whoever claimed it there (an identifier is only what a connect says) cannot
// keep its owner out. Times are seconds on the session's receive clock. Any thread.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

inline constexpr double PasswordTries = 5.0;
inline constexpr double PasswordRetrySeconds = 2.0;
inline constexpr double DroppedIdentifierSeconds = 30.0;
inline constexpr double DroppedAddressSeconds = 10.0;

class AdmissionGuard {
public:
    // A wrong password came from the host (the address without its port).
    void WrongPassword(const std::string& host, double now);
    // The player of the identifier, connected from the host, was dropped for his messages.
    void Dropped(const std::string& host, const std::string& identifier, double now);

    enum class Refusal {
        None,
        Slowed,  // the host used up its password tries: told that the password is wrong, whatever it was
        CoolingDown,  // the identifier or the host was dropped a moment ago
    };
    // Whether a connect of the identifier from the host, whose password the session found right, is
    // refused now. A slowed host hears that its password is wrong, so that a right guess among many
    // cannot be told from the wrong ones until the tries are back.
    Refusal Check(const std::string& host, const std::string& identifier, double now);

private:
    // Entries whose time is over are forgotten once a table holds more than MaxEntries; a table still
    // that full is emptied (a few fresh starts rather than a table without end).
    static constexpr size_t MaxEntries = 4096;
    struct Tries {
        double Left = PasswordTries;
        double Stamp = 0.0;
    };
    static double TriesLeft(const Tries& t, double now);
    template <class Table, class Over> static void Prune(Table& table, Over over);

    std::mutex Lock;
    std::map<std::string, Tries> Passwords;  // by host
    std::map<std::string, double> DroppedHosts;  // until when, by host
    std::map<std::string, double> DroppedIdentifiers;  // until when, by identifier and host
};
