/*
 * Keeps three tables under one lock: password tries by host, and waiting times by host and by
 * identifier with host. WrongPassword and Dropped write them, after pruning what is over, and
 * Check only reads them.
 */
#include "game/network/admission_guard.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// An identifier from a host: identifiers are compared in any case, as the admission compares them.
std::string IdentifierFrom(const std::string& identifier, const std::string& host)
{
    std::string key = identifier;
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return key + '\n' + host;
}

}  // namespace

double AdmissionGuard::TriesLeft(const Tries& t, double now)
{
    // Tries come back with time instead of by a timer: 0 left at second 10 makes 1.5 at second 13.
    // An earlier time than the stamp adds nothing.
    return std::min(PasswordTries, t.Left + std::max(0.0, now - t.Stamp) / PasswordRetrySeconds);
}

template <class Table, class Over> void AdmissionGuard::Prune(Table& table, Over over)
{
    if (table.size() < MaxEntries)
        return;
    // Runs before the new entry goes in. The whole table is emptied only when every entry that is
    // over is gone and it is still full.
    for (auto it = table.begin(); it != table.end();)
        it = over(it->second) ? table.erase(it) : std::next(it);
    if (table.size() >= MaxEntries)
        table.clear();
}

void AdmissionGuard::WrongPassword(const std::string& host, double now)
{
    std::lock_guard<std::mutex> hold(Lock);
    Prune(Passwords, [&](const Tries& t) { return TriesLeft(t, now) >= PasswordTries; });
    Tries& t = Passwords[host];
    // A host met for the first time starts with 5 tries, so this leaves 4; Check slows the host
    // once less than one is left.
    t.Left = std::max(0.0, TriesLeft(t, now) - 1.0);
    t.Stamp = now;
}

void AdmissionGuard::Dropped(const std::string& host, const std::string& identifier, double now)
{
    std::lock_guard<std::mutex> hold(Lock);
    const auto over = [&](double until) { return until <= now; };
    Prune(DroppedHosts, over);
    Prune(DroppedIdentifiers, over);
    DroppedHosts[host] = now + DroppedAddressSeconds;
    if (!identifier.empty())
        DroppedIdentifiers[IdentifierFrom(identifier, host)] = now + DroppedIdentifierSeconds;
}

AdmissionGuard::Refusal AdmissionGuard::Check(const std::string& host, const std::string& identifier, double now)
{
    std::lock_guard<std::mutex> hold(Lock);
    const auto cooling = [&](const std::map<std::string, double>& table, const std::string& key) {
        const auto it = table.find(key);
        return it != table.end() && now < it->second;
    };
    if (cooling(DroppedIdentifiers, IdentifierFrom(identifier, host)) || cooling(DroppedHosts, host))
        return Refusal::CoolingDown;
    const auto tries = Passwords.find(host);
    if (tries != Passwords.end() && TriesLeft(tries->second, now) < 1.0)
        return Refusal::Slowed;
    return Refusal::None;
}
