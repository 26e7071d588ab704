#include "platform/net/server_gate.h"

namespace platform::net {

ServerGate::Reply ServerGate::Take(const Request& request, Clock::time_point now)
{
    const uint32_t address = request.Address;
    const uint16_t port = request.Port;
    if (!Signs)
        return (request.What == Kind::Token ? Tokens : Searches).Take(address, port, now) ? Reply::Answer : Reply::None;
    // A request that gives back its source's cookie comes from an address that receives: only such a
    // request is signed for, within the bounds of signing (checked before anything is taken).
    if (request.Cookie != 0 && Key.Accepts(address, port, request.Cookie, now)) {
        if (Waiting.size() >= SignaturesWaiting || AllSigned.Left(now) < 1.0 || !Signed.Take(address, port, now))
            return Reply::None;
        AllSigned.Take(now);
        Waiting.push_back(request);
        return Reply::Queued;
    }
    // Anything else (no cookie, a stale one, a guessed one) is given the cookie of now.
    return Reply::Cookie;
}

bool ServerGate::NextSigned(Request& request)
{
    if (Waiting.empty())
        return false;
    request = Waiting.front();
    Waiting.pop_front();
    return true;
}

}  // namespace platform::net
