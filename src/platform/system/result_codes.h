/*
 * Packs a severity, a source library and a code number into signed 32-bit status values at compile
 * time, following the COM HRESULT layout. A helper for each library fixes the severity and
 * facility, Make joins them with the number, and the sign of the outcome tells failure from
 * success. Callers can thus test a value from any of the libraries with Failed or Succeeded, and
 * compare it with a constant where the exact cause decides what to do next. Name and Description
 * lead back from a value to text for reports.
 */
#pragma once
// Result codes that our stand-ins for Direct3D, DirectSound, DirectPlay and COM return. They keep the
// numeric values of that world (negative = failure, 0 or positive = success) so that code written
// against the original checks (DXCheck, "device lost", "out of video memory" retries) works unchanged.
// Each code has its name and description for the failure report; the table is in result_codes.cpp:
// to add a code, add a constant here and a row there.
#include <cstdint>

namespace result {

using Code = int32_t;

// Severity goes to bit 31, the facility to bits 16 to 30 and the code to bits 0 to 15. The parts
// are joined with OR and not masked, so a code above 0xFFFF would spill into the facility, and a
// facility above 0x7FFF into the severity. Make(1, 0x876, 2152) joins 0x80000000, 0x08760000 and
// 0x868 into 0x88760868.
constexpr Code Make(uint32_t severity, uint32_t facility, uint32_t code)
{
    // The fields are shifted as unsigned values, because moving a 1 into the sign bit of a signed
    // int is not portable. The cast then turns a set bit 31 into a negative Code.
    return static_cast<Code>((severity << 31) | (facility << 16) | code);
}
// The facility keeps equal code numbers of different libraries apart: number 10 is 0x8876000A
// under Direct3D but 0x8878000A under DirectSound.
inline constexpr uint32_t FacilityWin32 = 0x007;
inline constexpr uint32_t FacilityD3D = 0x876;  // Direct3D and D3DX
inline constexpr uint32_t FacilityDSound = 0x878;
inline constexpr uint32_t FacilityDPlay = 0x015;  // DirectPlay 8 and DirectPlay Voice
// The helpers from here to DVoice fix the severity at 1, so they can build failures only. A
// success code of these libraries has to call Make with severity 0, as NoAutoGen does.
constexpr Code D3D(uint32_t c) { return Make(1, FacilityD3D, c); }
// DirectSound numbers are given in decimal, so they look different in a hexadecimal dump:
// DSound(150) is 0x88780096.
constexpr Code DSound(uint32_t c) { return Make(1, FacilityDSound, c); }
// DirectPlay and its voice part share one facility, so the offset 0x8000 keeps their numbers
// apart. DPlay(0x170) gives 0x80158170 while DVoice(0x170) gives 0x80150170. The argument must
// stay below 0x8000, or the sum would no longer fit in the 16 code bits.
constexpr Code DPlay(uint32_t c) { return Make(1, FacilityDPlay, c + 0x8000); }
// Takes the number without an offset. It must stay below 0x8000, or the value would land in the
// range that DPlay uses.
constexpr Code DVoice(uint32_t c) { return Make(1, FacilityDPlay, c); }

// The severity bit is the sign bit of Code, so this one comparison covers every facility and also
// values that have no constant here.
constexpr bool Failed(Code c) { return c < 0; }
// True for False, NoAutoGen and the other positive codes too, so it is a wider test than comparing
// with Ok.
constexpr bool Succeeded(Code c) { return c >= 0; }

// Generic (COM).
inline constexpr Code Ok = 0;  // S_OK
// A success, although its name reads like a refusal: Failed(False) is false. Code that must tell
// it from Ok has to compare the value, and a Code should not be used directly as a condition,
// since Ok is 0.
inline constexpr Code False = 1;  // S_FALSE
inline constexpr Code NotImplemented = Make(1, 0, 0x4001);  // E_NOTIMPL 0x80004001
inline constexpr Code NoInterface = Make(1, 0, 0x4002);  // E_NOINTERFACE
inline constexpr Code Pointer = Make(1, 0, 0x4003);  // E_POINTER
inline constexpr Code Abort = Make(1, 0, 0x4004);  // E_ABORT
inline constexpr Code Fail = Make(1, 0, 0x4005);  // E_FAIL 0x80004005
// Negative, so Failed reports it as a failure even though it means that the work is still under
// way. PlayPendingSuccess is the positive counterpart, and a caller that waits for completion may
// have to handle both.
inline constexpr Code Pending = Make(1, 0, 0x000A);  // E_PENDING 0x8000000A
// Uses all 16 code bits, which gives 0x8000FFFF, the highest number that Make can take without
// touching the facility.
inline constexpr Code Unexpected = Make(1, 0, 0xFFFF);  // E_UNEXPECTED
// Facility 4 is the one COM uses for interface-specific codes; the value is 0x80040110.
inline constexpr Code NoAggregation = Make(1, 4, 0x0110);  // CLASS_E_NOAGGREGATION
// The codes with the Win32 facility carry a plain Windows error number in the low 16 bits, here 5
// for access denied.
inline constexpr Code AccessDenied = Make(1, FacilityWin32, 5);  // E_ACCESSDENIED 0x80070005
inline constexpr Code Handle = Make(1, FacilityWin32, 6);  // E_HANDLE
// Means ordinary memory. Exhausted video memory has its own code, OutOfVideoMemory, so a retry
// that frees textures must test for that one.
inline constexpr Code OutOfMemory = Make(1, FacilityWin32, 14);  // E_OUTOFMEMORY 0x8007000E
inline constexpr Code InvalidArg = Make(1, FacilityWin32, 0x57);  // E_INVALIDARG 0x80070057

// Direct3D 9.
inline constexpr Code WrongTextureFormat = D3D(2072);
inline constexpr Code UnsupportedColorOperation = D3D(2073);
inline constexpr Code UnsupportedColorArg = D3D(2074);
inline constexpr Code UnsupportedAlphaOperation = D3D(2075);
inline constexpr Code UnsupportedAlphaArg = D3D(2076);
inline constexpr Code TooManyOperations = D3D(2077);
inline constexpr Code ConflictingTextureFilter = D3D(2078);
inline constexpr Code UnsupportedFactorValue = D3D(2079);
inline constexpr Code ConflictingRenderState = D3D(2081);
inline constexpr Code UnsupportedTextureFilter = D3D(2082);
inline constexpr Code ConflictingTexturePalette = D3D(2086);
inline constexpr Code DriverInternalError = D3D(2087);
inline constexpr Code NotFound = D3D(2150);
inline constexpr Code MoreData = D3D(2151);
// In Direct3D 9 a lost device cannot be reset yet, so the caller has to wait and ask again until
// it sees DeviceNotReset.
inline constexpr Code DeviceLost = D3D(2152);  // D3DERR_DEVICELOST 0x88760868
// The device can now be reset. One number above DeviceLost, but it calls for a different reaction,
// so the two must not be merged.
inline constexpr Code DeviceNotReset = D3D(2153);  // D3DERR_DEVICENOTRESET 0x88760869
inline constexpr Code NotAvailable = D3D(2154);
// Its number lies far from its neighbours: 380 is 0x17C. A range check around the 2000s would
// therefore miss it.
inline constexpr Code OutOfVideoMemory = D3D(380);  // D3DERR_OUTOFVIDEOMEMORY 0x8876017C
inline constexpr Code InvalidDevice = D3D(2155);
inline constexpr Code InvalidCall = D3D(2156);  // D3DERR_INVALIDCALL 0x8876086C
inline constexpr Code DriverInvalidCall = D3D(2157);
// Negative and so a failure to Failed, though in Direct3D 9 it just says that the GPU is still
// busy and the call can be repeated.
inline constexpr Code WasStillDrawing = D3D(540);
// Built with severity 0, which gives the positive value 0x0876086F. With the D3D helper it would
// become 0x8876086F and count as a failure.
inline constexpr Code NoAutoGen = Make(0, FacilityD3D, 2159);  // D3DOK_NOAUTOGEN (success)
// D3DX.
inline constexpr Code CannotModifyIndexBuffer = D3D(2900);
// The D3DX codes share the Direct3D facility and are told apart by their numbers, which start at
// 2900 (0xB54).
inline constexpr Code InvalidMesh = D3D(2901);
inline constexpr Code CannotAttrSort = D3D(2902);
inline constexpr Code SkinningNotSupported = D3D(2903);
inline constexpr Code TooManyInfluences = D3D(2904);
inline constexpr Code InvalidData = D3D(2905);
inline constexpr Code LoadedMeshHasNoData = D3D(2906);

// DirectSound 8 (several share the generic codes: DSERR_GENERIC = Fail, DSERR_OUTOFMEMORY = OutOfMemory,
// DSERR_INVALIDPARAM = InvalidArg, DSERR_UNSUPPORTED = NotImplemented).
inline constexpr Code SoundAllocated = DSound(10);
inline constexpr Code SoundControlUnavailable = DSound(30);
inline constexpr Code SoundInvalidCall = DSound(50);
inline constexpr Code SoundPriorityLevelNeeded = DSound(70);
inline constexpr Code SoundBadFormat = DSound(100);
inline constexpr Code SoundNoDriver = DSound(120);
inline constexpr Code SoundAlreadyInitialized = DSound(130);
// In DirectSound this asks the caller to restore the buffer and fill it again, so it is a state to
// recover from and not a final error.
inline constexpr Code SoundBufferLost = DSound(150);
inline constexpr Code SoundOtherAppHasPriority = DSound(160);
inline constexpr Code SoundUninitialized = DSound(170);
inline constexpr Code SoundBufferTooSmall = DSound(180);
inline constexpr Code SoundDS8Required = DSound(190);
inline constexpr Code SoundSendLoop = DSound(200);
inline constexpr Code SoundBadSendBufferGuid = DSound(210);
inline constexpr Code SoundFxUnavailable = DSound(220);
// Stands well outside the run of small numbers above: 4449 is 0x1161, so the value is 0x88781161.
inline constexpr Code SoundObjectNotFound = DSound(4449);
// Has the same facility and number as SoundAllocated, so the two differ in the severity bit alone:
// 0x0878000A here, 0x8878000A there. Comparing just the low 16 bits would confuse them.
inline constexpr Code SoundNoVirtualization = Make(0, FacilityDSound, 10);  // DS_NO_VIRTUALIZATION (success)

// DirectPlay 8 (DPNERR_GENERIC = Fail, DPNERR_OUTOFMEMORY = OutOfMemory, DPNERR_INVALIDPARAM = InvalidArg,
// DPNERR_INVALIDPOINTER = Pointer, DPNERR_NOINTERFACE = NoInterface, DPNERR_PENDING = Pending,
// DPNERR_UNSUPPORTED = NotImplemented).
inline constexpr Code PlayPendingSuccess = Make(0, FacilityDPlay, 0x8000 + 0x0E);  // DPNSUCCESS_PENDING
// With the offset added by DPlay this is 0x80158100. The arguments below are therefore 0x8000
// smaller than the low half of the value seen in a log.
inline constexpr Code PlayAborted = DPlay(0x100);
inline constexpr Code PlayAddressing = DPlay(0x110);
inline constexpr Code PlayAlreadyClosing = DPlay(0x120);
inline constexpr Code PlayAlreadyConnected = DPlay(0x130);
inline constexpr Code PlayAlreadyDisconnecting = DPlay(0x140);
inline constexpr Code PlayAlreadyInitialized = DPlay(0x150);
inline constexpr Code PlayAlreadyRegistered = DPlay(0x160);
inline constexpr Code PlayBufferTooSmall = DPlay(0x170);
inline constexpr Code PlayCannotCancel = DPlay(0x180);
inline constexpr Code PlayCantCreateGroup = DPlay(0x190);
inline constexpr Code PlayCantCreatePlayer = DPlay(0x1A0);
inline constexpr Code PlayCantLaunchApplication = DPlay(0x1B0);
inline constexpr Code PlayConnecting = DPlay(0x1C0);
inline constexpr Code PlayConnectionLost = DPlay(0x1D0);
inline constexpr Code PlayConversion = DPlay(0x1E0);
// Breaks the step of 0x10 that its neighbours follow, and 0x250 is left out further down. The
// numbers must be kept one by one and cannot be derived from the position in the list.
inline constexpr Code PlayDataTooLarge = DPlay(0x1E5);
inline constexpr Code PlayDoesNotExist = DPlay(0x1F0);
inline constexpr Code PlayDuplicateCommand = DPlay(0x200);
inline constexpr Code PlayEndpointNotReceiving = DPlay(0x210);
inline constexpr Code PlayEnumQueryTooLarge = DPlay(0x220);
inline constexpr Code PlayEnumResponseTooLarge = DPlay(0x230);
inline constexpr Code PlayException = DPlay(0x240);
inline constexpr Code PlayGroupNotEmpty = DPlay(0x260);
inline constexpr Code PlayHosting = DPlay(0x270);
inline constexpr Code PlayHostRejectedConnection = DPlay(0x280);
inline constexpr Code PlayHostTerminatedSession = DPlay(0x290);
inline constexpr Code PlayIncompleteAddress = DPlay(0x2A0);
inline constexpr Code PlayInvalidAddressFormat = DPlay(0x2B0);
inline constexpr Code PlayInvalidApplication = DPlay(0x2C0);
inline constexpr Code PlayInvalidCommand = DPlay(0x2D0);
inline constexpr Code PlayInvalidDeviceAddress = DPlay(0x2E0);
inline constexpr Code PlayInvalidEndpoint = DPlay(0x2F0);
inline constexpr Code PlayInvalidFlags = DPlay(0x300);
inline constexpr Code PlayInvalidGroup = DPlay(0x310);
inline constexpr Code PlayInvalidHandle = DPlay(0x320);
inline constexpr Code PlayInvalidHostAddress = DPlay(0x330);
inline constexpr Code PlayInvalidInstance = DPlay(0x340);
inline constexpr Code PlayInvalidInterface = DPlay(0x350);
inline constexpr Code PlayInvalidObject = DPlay(0x360);
inline constexpr Code PlayInvalidPassword = DPlay(0x370);
inline constexpr Code PlayInvalidPlayer = DPlay(0x380);
inline constexpr Code PlayInvalidPriority = DPlay(0x390);
inline constexpr Code PlayInvalidString = DPlay(0x3A0);
inline constexpr Code PlayInvalidUrl = DPlay(0x3B0);
inline constexpr Code PlayInvalidVersion = DPlay(0x3C0);
inline constexpr Code PlayNoCaps = DPlay(0x3D0);
inline constexpr Code PlayNoConnection = DPlay(0x3E0);
inline constexpr Code PlayNoHostPlayer = DPlay(0x3F0);
inline constexpr Code PlayNoMoreAddressComponents = DPlay(0x400);
inline constexpr Code PlayNoResponse = DPlay(0x410);
inline constexpr Code PlayNotAllowed = DPlay(0x420);
inline constexpr Code PlayNotHost = DPlay(0x430);
inline constexpr Code PlayNotReady = DPlay(0x440);
inline constexpr Code PlayNotRegistered = DPlay(0x450);
inline constexpr Code PlayPlayerAlreadyInGroup = DPlay(0x460);
inline constexpr Code PlayPlayerLost = DPlay(0x470);
inline constexpr Code PlayPlayerNotInGroup = DPlay(0x480);
inline constexpr Code PlayPlayerNotReachable = DPlay(0x490);
inline constexpr Code PlaySendTooLarge = DPlay(0x4A0);
inline constexpr Code PlaySessionFull = DPlay(0x4B0);
inline constexpr Code PlayTableFull = DPlay(0x4C0);
inline constexpr Code PlayTimedOut = DPlay(0x4D0);
inline constexpr Code PlayUninitialized = DPlay(0x4E0);
inline constexpr Code PlayUserCancel = DPlay(0x4F0);

// DirectPlay Voice (DVERR_GENERIC = Fail and the other shared generic codes).
inline constexpr Code VoiceBufferTooSmall = DVoice(0x1E);
// The voice numbers are irregular and have gaps, so a new constant needs its exact number and not
// the next free one.
inline constexpr Code VoiceException = DVoice(0x4A);
inline constexpr Code VoiceInvalidFlags = DVoice(0x78);
inline constexpr Code VoiceInvalidObject = DVoice(0x82);
inline constexpr Code VoiceInvalidPlayer = DVoice(0x87);
inline constexpr Code VoiceInvalidGroup = DVoice(0x91);
inline constexpr Code VoiceInvalidHandle = DVoice(0x96);
inline constexpr Code VoiceSessionLost = DVoice(0x12C);
inline constexpr Code VoiceNoVoiceSession = DVoice(0x12E);
inline constexpr Code VoiceConnectionLost = DVoice(0x168);
inline constexpr Code VoiceNotInitialized = DVoice(0x169);
inline constexpr Code VoiceConnected = DVoice(0x16A);
inline constexpr Code VoiceNotConnected = DVoice(0x16B);
inline constexpr Code VoiceConnectAborting = DVoice(0x16E);
inline constexpr Code VoiceNotAllowed = DVoice(0x16F);
// Shares its argument 0x170 with PlayBufferTooSmall; the missing 0x8000 offset is what makes it a
// different value.
inline constexpr Code VoiceInvalidTarget = DVoice(0x170);
inline constexpr Code VoiceTransportNotHost = DVoice(0x171);
inline constexpr Code VoiceCompressionNotSupported = DVoice(0x172);
inline constexpr Code VoiceAlreadyPending = DVoice(0x173);
inline constexpr Code VoiceSoundInitFailure = DVoice(0x174);
inline constexpr Code VoiceTimeout = DVoice(0x175);
inline constexpr Code VoiceConnectAborted = DVoice(0x176);
inline constexpr Code VoiceNo3DSound = DVoice(0x177);
inline constexpr Code VoiceAlreadyBuffered = DVoice(0x178);
inline constexpr Code VoiceNotBuffered = DVoice(0x179);
inline constexpr Code VoiceHosting = DVoice(0x17A);
inline constexpr Code VoiceNotHosting = DVoice(0x17B);
inline constexpr Code VoiceInvalidDevice = DVoice(0x17C);
inline constexpr Code VoiceRecordSystemError = DVoice(0x17D);
inline constexpr Code VoicePlaybackSystemError = DVoice(0x17E);
inline constexpr Code VoiceSendError = DVoice(0x17F);
inline constexpr Code VoiceUserCancel = DVoice(0x180);
inline constexpr Code VoiceRunSetup = DVoice(0x183);
inline constexpr Code VoiceIncompatibleVersion = DVoice(0x184);
inline constexpr Code VoiceInitialized = DVoice(0x187);
inline constexpr Code VoiceNoTransport = DVoice(0x188);
inline constexpr Code VoiceNoCallback = DVoice(0x189);
inline constexpr Code VoiceTransportNotInit = DVoice(0x18A);
inline constexpr Code VoiceTransportNoSession = DVoice(0x18B);
inline constexpr Code VoiceTransportNoPlayer = DVoice(0x18C);

// The name (for example "D3DERR_DEVICELOST") and description of a code, as the failure report shows
// them. A code missing from the table gives its hexadecimal value ("0x88760868") and "n/a".
// The returned texts are static, or (for unknown codes) in a thread-local buffer valid until the
// next call on the same thread.
const char* Name(Code code);
const char* Description(Code code);

}  // namespace result
