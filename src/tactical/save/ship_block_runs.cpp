#include "tactical/save/ship_block_runs.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <unordered_set>

#include "basic/core/keywords.h"
#include "basic/core/parallel.h"
#include "basic/files/in_file.h"
#include "script/core/script_object.h"
#include "tactical/ship/tship.h"

namespace tsave {

namespace {

std::atomic<uint64_t> ReadOnThePool{0};

// Below this much text after the first ship block, waking the pool costs more than it saves; so it does
// for a run of fewer blocks than this, which are read the usual way.
constexpr uint32_t MinimumBytes = 32u << 10;
constexpr uint32_t MinimumRun = 4;

// A ship block begins a line of its own, one tab in, as the section is written. Where the text holds
// that elsewhere (in a string, in a comment), the scan below finds that the block before it does not
// end there.
constexpr char Pattern[] = "\n\tTSHIP";
constexpr size_t PatternLength = sizeof Pattern - 1;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The keywords of a ship block whose reading sets only the ship's, its universe ship's and its devices'
// own fields, looks other objects up by their IDs, or keeps its steps (deferred_steps.h). Left out:
// the variables (which give objects their IDs), the ship's order and its rules, its player command's
// group, its selection, a preloaded ship's removal, and a dock guide (which asks the dock's ship, whose
// own block may be read at the same time). A keyword that reaches further than its ship must stay out
// of this list.
// clang-format off
constexpr const char* KeepingKeywords[] = {
    // the ship's own lines
    "Active", "TransportedCaptain", "TransportedLostShip", "LostShip", "TransportedXP", "TransportRace",
    "CmdAttackedDev", "CmdFracDeath", "GUIDE", "PlayerDeletable", "Animating", "Undamageable",
    "EvacBoatsDisabled", "FortPassDisabled", "DelEvent", "Index", "Letters", "Priority", "MechaEmitDisabled",
    "FlakTargets", "ShieldState", "ShieldCollapsed", "LatestEngine", "SpeedFactor", "LongRangeDir",
    "LongRangeDir1", "MicroJumpArea", "GoRound", "DodgeEnabled", "HForcedRot", "ForcedRot", "Security",
    "CrewPoints", "ShieldPointsRemain", "DevPointsRemain", "StatisticsProcessed", "LastShot", "Targeted",
    "TargetedBy", "ShotByRaces", "ShotByUnits", "FirstHitEventRequest", "Areas", "ScanFrozen", "DetectDisabled",
    "IdentDisabled", "ScanDisabled", "Misidentify", "DetectBlindTime", "IdentBlindTime", "ScanBlindTime",
    "Cloaking", "CloakOpac", "FullOpac", "Visibility", "Detected", "LastDetected", "DetectedTime", "DetectedFade",
    "SurpriseTime", "Identified", "LastIdentified", "Scanned", "LastScanned", "NavigPoint", "FormStartIndex",
    "FormTime", "JumpProgress", "LeaderSpeed", "RepairDisabTime", "GUIPanelMode", "TargetedTime",
    "CommandoBattleTime", "CommandoScanTime", "PlayerCommand", "PlayerCommandBehaviour", "DelUShip",
    "SquadronIndex", "AIUnitIndex", "STATE", "ERGSYS", "AttPos", "MvPos", "DriftPos", "DriftAngles", "DriftVel",
    "DriftRot", "MvRotOrg", "MvRotDev", "RotOrgZ", "RBehav", "RBehShip", "RBehRange", "RBehCenter", "RBehTime",
    "FinalDur", "FinalTime", "ExplTime", "KillCounted", "Motion", "ActiveDevices", "TDEVICE", "END",
    // the state's lines ("Docking" only as 0 or 1: a docked ship joins its dock's node)
    "Damage", "Condition", "Docking", "DockTarget", "DockOpen", "Launching", "Drifting", "Formed", "CLOSING",
    "RBehavCount", "Maneuver",
    // a closing rule's, a guide's and the energy system's lines
    "Mode", "Strength", "TerrCenter", "TerrMinRad", "TerrMaxRad", "AbsPos", "Ship", "Range", "Type", "Inner",
    "Outer", "OutRot0", "Open", "Breached", "FullCap", "AutoConsType", "ConsumptionType", "Reserve",
    // a device's lines ("Enabled" only as 1: a device read as off is switched off)
    "Enabled", "ActivateEventsEnabled", "Repairing", "DisabCounted", "EnergyOff", "OnWhenParked", "Integrity",
    "ContFire", "DeactOnFire", "FiredEvent", "FollowsRun", "HandPicked", "EnergyStored", "Target", "__Target", "TransferringTo", "tfMode", "tfTarget",
    "Suspend", "Precision",
};
// clang-format on
constexpr KeywordTable KeepingKeys(KeepingKeywords);
constexpr int KeyEnd = KeepingKeys.Of("END");
constexpr int KeyDevice = KeepingKeys.Of("TDEVICE");
constexpr int KeyState = KeepingKeys.Of("STATE");
constexpr int KeyEnabled = KeepingKeys.Of("Enabled");
constexpr int KeyDocking = KeepingKeys.Of("Docking");
// The keywords that open a block of their own, ended by "END".
bool OpensBlock(int key)
{
    return key == KeyDevice || key == KeyState || key == KeepingKeys.Of("CLOSING") || key == KeepingKeys.Of("GUIDE") ||
           key == KeepingKeys.Of("ERGSYS");
}

// An input file over some of another file's bytes, which it does not own. Its readers read no byte
// beyond its size (the byte there is not zero, as it is after a whole file's bytes).
class BorrowedFile {
public:
    BorrowedFile(char* bytes, uint32_t size)
    {
        File.Data.reset(bytes);
        File.Size = size;
    }
    ~BorrowedFile() { (void)File.Data.release(); }
    InFile File;
};

// What each byte may be in a ship block as the pool reads it: white space, or a byte of a keyword, a
// plain number (digits, dot, signs), a hexadecimal number or a run of symbols. A byte that is none of
// these (a string's quote, a comment's slash, a directive's "#", a control or non-ASCII byte) is in no
// block the pool reads.
enum ByteFlag : uint8_t {
    SpaceByte = 1,
    KeywordByte = 2,
    PlainNumberByte = 4,
    HexByte = 8,
    SymbolByte = 16,
};
constexpr std::array<uint8_t, 256> ByteFlags = [] {
    std::array<uint8_t, 256> flags{};
    for (int c = 'a'; c <= 'z'; ++c)
        flags[size_t(c)] = flags[size_t(c - 'a' + 'A')] = KeywordByte;
    for (int c = 'a'; c <= 'f'; ++c)
        flags[size_t(c)] = flags[size_t(c - 'a' + 'A')] = KeywordByte | HexByte;
    for (int c = '0'; c <= '9'; ++c)
        flags[size_t(c)] = KeywordByte | PlainNumberByte | HexByte;
    for (char c : {' ', '\t', '\r', '\n'})
        flags[size_t(c)] = SpaceByte;
    for (char c : {'+', '-'})
        flags[size_t(c)] = PlainNumberByte;
    for (char c : {'(', ')', '*', ',', ';', '<', '=', '>', '[', ']', '{', '}'})
        flags[size_t(c)] = SymbolByte;
    flags['.'] = KeywordByte | PlainNumberByte;
    flags['_'] = flags['$'] = KeywordByte;
    return flags;
}();
uint8_t FlagsOf(char c) { return ByteFlags[static_cast<unsigned char>(c)]; }

// Passes over the word at d[at] (bytes up to the next white space) and tells whether the usual read
// takes it as tokens none of which is a keyword but the word itself: a keyword made of a keyword's bytes
// alone, "0x" and hexadecimal digits, digits, dots and signs with at most one exponent letter among
// them (a number, or a malformed one that its reader refuses), or symbols alone. In any other word a
// keyword may follow another token ("1VARS"), and its block is read as usual.
bool PassWord(const char* d, uint32_t& at, uint32_t size, bool& keyword)
{
    auto pass = [&](uint32_t i, uint8_t flag) {
        while (i < size && (FlagsOf(d[i]) & flag))
            ++i;
        return i;
    };
    const char first = d[at];
    const char lower = char(first | 0x20);
    keyword = (lower >= 'a' && lower <= 'z') || first == '_' || first == '$';
    uint32_t i = at + 1;
    bool one = true;
    if (keyword) {
        i = pass(i, KeywordByte);
    } else if (first == '0' && i < size && d[i] == 'x') {
        const uint32_t digits = i + 1;
        i = pass(digits, HexByte);
        one = i > digits;
    } else if (FlagsOf(first) & PlainNumberByte) {
        i = pass(i, PlainNumberByte);
        if (i < size && (d[i] | 0x20) == 'e')
            i = pass(i + 1, PlainNumberByte);
    } else {
        one = (FlagsOf(first) & SymbolByte) != 0;
        i = pass(i, SymbolByte);
    }
    // Anything after that in the word is another token.
    if (i < size && !(FlagsOf(d[i]) & SpaceByte)) {
        one = false;
        while (i < size && !(FlagsOf(d[i]) & SpaceByte))
            ++i;
    }
    at = i;
    return one;
}

// The ship with the ID, or none.
TShip* LookUp(uint32_t id)
{
    cScriptObject* object = cScriptObject::FromId(id);
    return object ? object->AsShip() : nullptr;
}

}  // namespace

uint64_t ShipBlocksReadOnThePool() { return ReadOnThePool.load(); }

ShipBlockRuns::ShipBlockRuns() = default;
ShipBlockRuns::~ShipBlockRuns() = default;

// Where the next ship block after from begins ("TSHIP" after the pattern's line end and tab, white space
// after it), searched in the bytes before limit; the file's size when none does.
uint32_t ShipBlockRuns::NextStart(const InFile& in, uint32_t from, uint32_t limit)
{
    const char* const d = in.Data.get();
    for (const char* at = d + from; at < d + limit;) {
        const void* hit = memmem(at, size_t(d + limit - at), Pattern, PatternLength);
        if (!hit)
            break;
        const uint32_t keyword = uint32_t(static_cast<const char*>(hit) - d) + 2;
        if (keyword + 5 < in.Size && IsSpace(d[keyword + 5]))
            return keyword;
        at = static_cast<const char*>(hit) + 1;
    }
    return in.Size;
}

// The block that begins at start: where it ends (where the next one begins, looked for before limit
// when the block cannot be read on the pool: the file's size when not found), and whether it can be
// read on the pool. It can when it is one ship block ending at its bytes' end (nothing but white space
// after its last "END"), made of words each read as one token, every keyword among them one of the list
// above, every device in it read as on and its state as undocked. Its tokens are then the ones the
// usual read finds there: the block begins where a token begins, ends at the next block's first token,
// and holds no string or comment that could run past its end.
ShipBlockRuns::Block ShipBlockRuns::Scan(const InFile& in, uint32_t start, uint32_t limit)
{
    Block block;
    block.Start = start;
    block.Verdict = Block::Usual;
    const char* const d = in.Data.get();
    const uint32_t size = in.Size;
    // The ship's ID, from the block's first line as the usual read reads it.
    BorrowedFile borrowed(in.Data.get() + start, size - start);
    InFile& f = borrowed.File;
    {
        InputErrorCapture capture;
        try {
            char word[TokenBufferSize];
            f.ReadIdent(word, sizeof word);
            block.Id = uint32_t(f.ReadInt());
        } catch (const CapturedInputError&) {
            block.Id = 0;
        }
    }
    constexpr int MaxDepth = 4;
    int open[MaxDepth] = {};
    bool settled[MaxDepth] = {};  // a device's "Enabled", a state's "Docking" read
    int depth = 0;
    int64_t shipEnd = -1;
    int expecting = -1;  // the keyword whose value the next word is
    int32_t lines = f.Line - 1;
    bool runnable = block.Id != 0;
    uint32_t at = start + f.Pos;
    while (runnable && at < size) {
        const char c = d[at];
        if (FlagsOf(c) & SpaceByte) {
            if (c == '\n' || (c == '\r' && (at + 1 >= size || d[at + 1] != '\n')))
                ++lines;
            ++at;
            continue;
        }
        // The next block's first word ends this one.
        if (c == 'T' && d[at - 1] == '\t' && d[at - 2] == '\n' && size - at > 5 &&
            std::memcmp(d + at, "TSHIP", 5) == 0 && IsSpace(d[at + 5]))
            break;
        const uint32_t from = at;
        bool keyword = false;
        const bool one = PassWord(d, at, size, keyword);
        const char* const word = d + from;
        const size_t length = at - from;
        if (shipEnd >= 0 || !one) {
            runnable = false;
        } else if (expecting >= 0) {
            if (length != 1 || !(word[0] == '1' || (expecting == KeyDocking && word[0] == '0')))
                runnable = false;
            else if (depth > 0 && open[depth - 1] == (expecting == KeyEnabled ? KeyDevice : KeyState))
                settled[depth - 1] = true;
            expecting = -1;
        } else if (keyword) {
            const int key = KeepingKeys.Find(word, length);
            if (key < 0) {
                runnable = false;
            } else if (key == KeyEnd) {
                if (depth == 0)
                    shipEnd = from;
                else if (!settled[--depth])
                    runnable = false;
            } else if (OpensBlock(key)) {
                if (depth == MaxDepth) {
                    runnable = false;
                } else {
                    open[depth] = key;
                    settled[depth] = key != KeyDevice && key != KeyState;
                    ++depth;
                }
            } else if (key == KeyEnabled || key == KeyDocking) {
                expecting = key;
            }
        }
    }
    if (!runnable || shipEnd < 0) {
        block.End = NextStart(in, start + 5, limit);
        return block;
    }
    block.End = at;
    block.Verdict = Block::Runnable;
    block.Lines = lines;
    block.LastEnd = uint32_t(shipEnd) - start;
    return block;
}

// Scans the blocks from the first at from to the file's end on the pool, while the reader goes on with
// the ships' variables: each job scans the blocks that begin in its part of the bytes, the last of them
// up to the next block's start, which may lie in the next part. The ships are looked up when a run is
// made: the variables give the objects their IDs meanwhile.
void ShipBlockRuns::StartScan(const InFile& in, uint32_t from)
{
    const uint32_t size = in.Size;
    const uint32_t parts = parallel::Runners() * 4;
    const uint64_t span = size - from;
    Found.assign(parts, {});
    Scanning = std::make_unique<parallel::Background>(parts, [this, &in, from, size, span, parts](uint32_t part) {
        const uint32_t begin = from + uint32_t(span * part / parts);
        const uint32_t end = from + uint32_t(span * (part + 1) / parts);
        // The next block's start is looked for up to the part's end only: after the battle's last ship
        // the rest of the file holds none, and each part would look through all of it.
        const uint32_t limit = uint32_t(std::min<uint64_t>(size, uint64_t(end) + PatternLength));
        for (uint32_t start = part == 0 ? from : NextStart(in, begin - 2, limit); start < end;) {
            Found[part].push_back(Scan(in, start, limit));
            start = Found[part].back().End;
        }
    });
}

// The blocks scanned on the pool, in their order. A block the pool does not read ends where the next
// begins (its part may not have looked that far).
void ShipBlockRuns::FinishScan(const InFile& in)
{
    Scanning->Wait();
    for (std::vector<Block>& blocks : Found)
        for (Block& block : blocks)
            Blocks.push_back(std::move(block));
    Found.clear();
    for (size_t i = 0; i < Blocks.size(); ++i)
        if (Blocks[i].Verdict != Block::Runnable)
            Blocks[i].End = i + 1 < Blocks.size() ? Blocks[i + 1].Start : in.Size;
}

// Reads a block on this thread: its steps kept, an input error caught, and failed unless the ship's
// read ended with the block's last "END".
void ShipBlockRuns::Read(Block& block, char* bytes) const
{
    block.Steps.clear();
    block.Failed = true;
    BorrowedFile borrowed(bytes, block.End - block.Start);
    InFile& f = borrowed.File;
    InputErrorCapture capture;
    DeferSteps defer(block.Steps);
    try {
        char word[TokenBufferSize];
        f.ReadIdent(word, sizeof word);
        (void)f.ReadInt();  // the ship's ID, looked up by the scan
        block.Ship->Read(f);
        block.Failed = f.Pos != block.LastEnd + 3;
    } catch (const CapturedInputError&) { }
}

bool ShipBlockRuns::ReadFrom(InFile& in, const std::function<void(TShip*)>& arrived)
{
    if (in.Include || !in.Data || parallel::Runners() < 2)
        return false;
    char* const d = in.Data.get();
    const uint32_t start = in.TokenStart;
    if (start > in.Size || in.Size - start < 5 || std::memcmp(d + start, "TSHIP", 5) != 0)
        return false;
    if (!Checked) {
        // The blocks are scanned on the pool from the section's first ship block on. Until the first that
        // can be read on the pool, each is scanned alone as well: the ships' variables come first, in
        // blocks the pool does not read, and the scan of each ends at its first keyword.
        if (!Scanning) {
            if (in.Size - start < MinimumBytes)
                return false;
            StartScan(in, start);
        }
        if (Scan(in, start, in.Size).Verdict != Block::Runnable)
            return false;
        FinishScan(in);
        Checked = true;
        parallel::Prepare();
    }
    const auto it =
        std::lower_bound(Blocks.begin(), Blocks.end(), start, [](const Block& b, uint32_t at) { return b.Start < at; });
    if (it == Blocks.end() || it->Start != start || it->Verdict != Block::Runnable)
        return false;
    const uint32_t first = uint32_t(it - Blocks.begin());
    const uint32_t count = uint32_t(Blocks.size());
    // The run: the blocks from here that can be read on the pool, each ship once. The ships are looked up
    // now, as the usual read looks each up when it comes to its block: a line read the usual way may have
    // taken one out of the battle since the scan.
    uint32_t last = first;
    std::unordered_set<TShip*> ships;
    for (; last < count && Blocks[last].Verdict == Block::Runnable; ++last) {
        Block& block = Blocks[last];
        block.Ship = LookUp(block.Id);
        if (!block.Ship || !ships.insert(block.Ship).second)
            break;
    }
    if (last - first < MinimumRun)
        return false;
    parallel::Run(last - first, [&](uint32_t k) { Read(Blocks[first + k], d + Blocks[first + k].Start); });

    // The blocks read up to the first that failed are taken, in order, with their steps. The one that
    // failed is read again the usual way, which reports its fault with its line; the blocks after it
    // are read again when the reader comes to them (their reading sets the same fields again).
    uint32_t end = first;
    while (end < last && !Blocks[end].Failed)
        ++end;
    int32_t lines = 0;
    for (uint32_t k = first; k < end; ++k) {
        Block& block = Blocks[k];
        arrived(block.Ship);
        for (DeferredStep& step : block.Steps)
            step();
        block.Steps.clear();
        lines += block.Lines;
    }
    ReadOnThePool += end - first;
    if (end < last)
        Blocks[end].Verdict = Block::Usual;
    // The pool's threads are woken for the run after the block read the usual way next.
    if (end + 1 < count && Blocks[end + 1].Verdict == Block::Runnable)
        parallel::Prepare();
    if (end == first)
        return false;
    // The keyword "TSHIP" just read holds no line end: the file is on its line still.
    in.MoveTo(Blocks[end - 1].End, in.Line + lines);
    return true;
}

}  // namespace tsave
