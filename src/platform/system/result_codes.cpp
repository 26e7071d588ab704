// The table of result codes with their names and descriptions, as the failure report shows them.
#include "platform/system/result_codes.h"

#include <cstdio>

namespace result {
namespace {

// One row of the table: a value and the two strings shown for it. The rows are plain brace lists,
// so the order of these fields is the order inside each row. The name and the description have the
// same type: swapping them in a row would still compile and only show up as a wrong report. With
// no constructor and nothing but constants inside, the rows can form a constexpr array, which
// exists before any code runs, so a look-up also works from the constructor of another static
// object.
struct Entry {
    // The key of a look-up. Values that mean success have rows as well (Ok, False, NoAutoGen,
    // PlayPendingSuccess, SoundNoVirtualization), so finding a row does not tell that the code is
    // a failure.
    Code code;
    // The spelling used by the Windows and DirectX headers, which differs from the enumerator:
    // SoundAllocated carries "DSERR_ALLOCATED" and PlayAborted carries "DPNERR_ABORTED". Nothing
    // derives one from the other, so a new code needs a row typed by hand, and until it has one it
    // is reported as a bare number. The pointer leads to a string literal, which lasts as long as
    // the program and is freed by nobody.
    const char* name;
    // Long texts are written as several literals, which the compiler joins with nothing between
    // them: the first piece of the SoundFxUnavailable text therefore ends in "in the " with its
    // space. A comma forgotten between the name and the description would join those two in the
    // same way and leave this field null, and Description hands the field out without a check.
    const char* description;
};

// Several names share one value (DSERR_GENERIC = E_FAIL ...): the first row of a value wins.
constexpr Entry Table[] = {
    {Ok, "S_OK", "The operation completed successfully."},
    {False, "S_FALSE", "The call succeeded, but returned a non-standard completion code."},
    {NotImplemented, "E_NOTIMPL", "Not implemented."},
    {NoInterface, "E_NOINTERFACE", "No such interface supported."},
    {Pointer, "E_POINTER", "Invalid pointer."},
    {Abort, "E_ABORT", "Operation aborted."},
    {Fail, "E_FAIL", "Unspecified error."},
    {Pending, "E_PENDING", "The data necessary to complete this operation is not yet available."},
    {Unexpected, "E_UNEXPECTED", "Catastrophic failure."},
    {NoAggregation, "CLASS_E_NOAGGREGATION", "Class does not support aggregation."},
    {AccessDenied, "E_ACCESSDENIED", "Access is denied."},
    {Handle, "E_HANDLE", "The handle is invalid."},
    {OutOfMemory, "E_OUTOFMEMORY", "Ran out of memory."},
    {InvalidArg, "E_INVALIDARG", "An invalid parameter was passed to the returning function."},

    {WrongTextureFormat, "D3DERR_WRONGTEXTUREFORMAT", "Wrong texture format."},
    {UnsupportedColorOperation, "D3DERR_UNSUPPORTEDCOLOROPERATION", "Unsupported color operation."},
    {UnsupportedColorArg, "D3DERR_UNSUPPORTEDCOLORARG", "Unsupported color argument."},
    {UnsupportedAlphaOperation, "D3DERR_UNSUPPORTEDALPHAOPERATION", "Unsupported alpha operation."},
    {UnsupportedAlphaArg, "D3DERR_UNSUPPORTEDALPHAARG", "Unsupported alpha argument."},
    {TooManyOperations, "D3DERR_TOOMANYOPERATIONS", "Too many operations."},
    {ConflictingTextureFilter, "D3DERR_CONFLICTINGTEXTUREFILTER", "Conflicting texture filter."},
    {UnsupportedFactorValue, "D3DERR_UNSUPPORTEDFACTORVALUE", "Unsupported factor value."},
    {ConflictingRenderState, "D3DERR_CONFLICTINGRENDERSTATE", "Conflicting render state."},
    {UnsupportedTextureFilter, "D3DERR_UNSUPPORTEDTEXTUREFILTER", "Unsupported texture filter."},
    {ConflictingTexturePalette, "D3DERR_CONFLICTINGTEXTUREPALETTE", "Conflicting texture palette."},
    {DriverInternalError, "D3DERR_DRIVERINTERNALERROR", "Driver internal error."},
    {NotFound, "D3DERR_NOTFOUND", "Not found."},
    {MoreData, "D3DERR_MOREDATA", "More data."},
    {DeviceLost, "D3DERR_DEVICELOST", "Device lost."},
    {DeviceNotReset, "D3DERR_DEVICENOTRESET", "Device not reset."},
    {NotAvailable, "D3DERR_NOTAVAILABLE", "Not available."},
    {OutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY", "Out of video memory."},
    {InvalidDevice, "D3DERR_INVALIDDEVICE", "Invalid device."},
    {InvalidCall, "D3DERR_INVALIDCALL", "Invalid call."},
    {DriverInvalidCall, "D3DERR_DRIVERINVALIDCALL", "Driver invalid call."},
    {WasStillDrawing, "D3DERR_WASSTILLDRAWING", "Was still drawing."},
    {NoAutoGen, "D3DOK_NOAUTOGEN", "The call succeeded but there won't be any mipmaps generated."},
    {CannotModifyIndexBuffer, "D3DXERR_CANNOTMODIFYINDEXBUFFER", "The index buffer cannot be modified."},
    {InvalidMesh, "D3DXERR_INVALIDMESH", "The mesh is invalid."},
    {CannotAttrSort, "D3DXERR_CANNOTATTRSORT",
     "Attribute sort (D3DXMESHOPT_ATTRSORT) is not supported as an optimization technique."},
    {SkinningNotSupported, "D3DXERR_SKINNINGNOTSUPPORTED", "Skinning is not supported."},
    {TooManyInfluences, "D3DXERR_TOOMANYINFLUENCES", "Too many influences specified."},
    {InvalidData, "D3DXERR_INVALIDDATA", "The data is invalid."},
    {LoadedMeshHasNoData, "D3DXERR_LOADEDMESHASNODATA", "The mesh has no data."},

    {SoundAllocated, "DSERR_ALLOCATED",
     "The call failed because resources (such as a priority level) were already being used by another caller."},
    {SoundControlUnavailable, "DSERR_CONTROLUNAVAIL",
     "The control (vol, pan, etc.) requested by the caller is not available."},
    {SoundInvalidCall, "DSERR_INVALIDCALL", "This call is not valid for the current state of this object."},
    {SoundPriorityLevelNeeded, "DSERR_PRIOLEVELNEEDED",
     "The caller does not have the priority level required for the function to succeed."},
    {SoundBadFormat, "DSERR_BADFORMAT", "The specified WAVE format is not supported."},
    {SoundNoDriver, "DSERR_NODRIVER", "No sound driver is available for use."},
    {SoundAlreadyInitialized, "DSERR_ALREADYINITIALIZED", "This object is already initialized."},
    {SoundBufferLost, "DSERR_BUFFERLOST", "The buffer memory has been lost, and must be restored."},
    {SoundOtherAppHasPriority, "DSERR_OTHERAPPHASPRIO",
     "Another app has a higher priority level, preventing this call from succeeding."},
    {SoundUninitialized, "DSERR_UNINITIALIZED", "This object has not been initialized."},
    {SoundBufferTooSmall, "DSERR_BUFFERTOOSMALL",
     "Tried to create a DSBCAPS_CTRLFX buffer shorter than DSBSIZE_FX_MIN milliseconds."},
    {SoundDS8Required, "DSERR_DS8_REQUIRED",
     "Attempt to use DirectSound 8 functionality on an older DirectSound object."},
    {SoundSendLoop, "DSERR_SENDLOOP", "A circular loop of send effects was detected."},
    {SoundBadSendBufferGuid, "DSERR_BADSENDBUFFERGUID",
     "The GUID specified in an audiopath file does not match a valid MIXIN buffer."},
    {SoundFxUnavailable, "DSERR_FXUNAVAILABLE",
     "The effects requested could not be found on the system, or they were found but in the wrong order, or in the "
     "wrong hardware/software locations."},
    {SoundObjectNotFound, "DSERR_OBJECTNOTFOUND", "The object requested was not found."},
    {SoundNoVirtualization, "DS_NO_VIRTUALIZATION", "The call succeeded, but we had to substitute the 3D algorithm."},

    {PlayPendingSuccess, "DPNSUCCESS_PENDING", "The operation is pending."},
    {PlayAborted, "DPNERR_ABORTED", "The operation was canceled before it could be completed."},
    {PlayAddressing, "DPNERR_ADDRESSING", "The address specified is invalid."},
    {PlayAlreadyClosing, "DPNERR_ALREADYCLOSING",
     "An attempt to call Close was made while the object is already closing."},
    {PlayAlreadyConnected, "DPNERR_ALREADYCONNECTED", "The object is already connected to the session."},
    {PlayAlreadyDisconnecting, "DPNERR_ALREADYDISCONNECTING", "The object is already disconnecting from the session."},
    {PlayAlreadyInitialized, "DPNERR_ALREADYINITIALIZED", "The object has already been initialized."},
    {PlayAlreadyRegistered, "DPNERR_ALREADYREGISTERED", "The application is already registered."},
    {PlayBufferTooSmall, "DPNERR_BUFFERTOOSMALL",
     "The supplied buffer is not large enough to contain the requested data."},
    {PlayCannotCancel, "DPNERR_CANNOTCANCEL", "The operation could not be canceled."},
    {PlayCantCreateGroup, "DPNERR_CANTCREATEGROUP", "A new group cannot be created."},
    {PlayCantCreatePlayer, "DPNERR_CANTCREATEPLAYER", "A new player cannot be created."},
    {PlayCantLaunchApplication, "DPNERR_CANTLAUNCHAPPLICATION", "The lobby cannot launch the specified application."},
    {PlayConnecting, "DPNERR_CONNECTING", "The method is in the process of connecting to the network."},
    {PlayConnectionLost, "DPNERR_CONNECTIONLOST",
     "The service provider connection was reset while data was being sent."},
    {PlayConversion, "DPNERR_CONVERSION", "The conversion failed."},
    {PlayDataTooLarge, "DPNERR_DATATOOLARGE",
     "The application data is too large for the service provider's maximum transmission unit."},
    {PlayDoesNotExist, "DPNERR_DOESNOTEXIST", "Requested element is not part of the address."},
    {PlayDuplicateCommand, "DPNERR_DUPLICATECOMMAND", "A duplicate command was requested."},
    {PlayEndpointNotReceiving, "DPNERR_ENDPOINTNOTRECEIVING", "The end point is not receiving."},
    {PlayEnumQueryTooLarge, "DPNERR_ENUMQUERYTOOLARGE", "The query data specified is too large."},
    {PlayEnumResponseTooLarge, "DPNERR_ENUMRESPONSETOOLARGE", "The response to an enumeration query is too large."},
    {PlayException, "DPNERR_EXCEPTION", "An exception occurred when processing the request."},
    {PlayGroupNotEmpty, "DPNERR_GROUPNOTEMPTY", "The specified group is not empty."},
    {PlayHosting, "DPNERR_HOSTING", "An attempt to connect was made while this object is hosting."},
    {PlayHostRejectedConnection, "DPNERR_HOSTREJECTEDCONNECTION", "The host in the session rejected the connection."},
    {PlayHostTerminatedSession, "DPNERR_HOSTTERMINATEDSESSION", "The host in this session terminated it."},
    {PlayIncompleteAddress, "DPNERR_INCOMPLETEADDRESS", "The address specified is not complete."},
    {PlayInvalidAddressFormat, "DPNERR_INVALIDADDRESSFORMAT", "The address format is invalid."},
    {PlayInvalidApplication, "DPNERR_INVALIDAPPLICATION", "The GUID supplied for the application is invalid."},
    {PlayInvalidCommand, "DPNERR_INVALIDCOMMAND", "The command specified is invalid."},
    {PlayInvalidDeviceAddress, "DPNERR_INVALIDDEVICEADDRESS",
     "The address for the local computer or adapter is invalid."},
    {PlayInvalidEndpoint, "DPNERR_INVALIDENDPOINT", "The end point specified is invalid."},
    {PlayInvalidFlags, "DPNERR_INVALIDFLAGS", "The flags passed to this method are invalid."},
    {PlayInvalidGroup, "DPNERR_INVALIDGROUP",
     "The group ID is not recognized as a valid group ID for this game session."},
    {PlayInvalidHandle, "DPNERR_INVALIDHANDLE", "The handle specified is invalid."},
    {PlayInvalidHostAddress, "DPNERR_INVALIDHOSTADDRESS", "The specified remote address is invalid."},
    {PlayInvalidInstance, "DPNERR_INVALIDINSTANCE", "The GUID for the application instance is invalid."},
    {PlayInvalidInterface, "DPNERR_INVALIDINTERFACE", "The interface parameter is invalid."},
    {PlayInvalidObject, "DPNERR_INVALIDOBJECT", "The object is invalid."},
    {PlayInvalidPassword, "DPNERR_INVALIDPASSWORD",
     "An invalid password was supplied when attempting to join a session that requires a password."},
    {PlayInvalidPlayer, "DPNERR_INVALIDPLAYER",
     "The player ID is not recognized as a valid player ID for this game session."},
    {PlayInvalidPriority, "DPNERR_INVALIDPRIORITY",
     "The specified priority is not within the range of allowed priorities."},
    {PlayInvalidString, "DPNERR_INVALIDSTRING", "An invalid string was specified."},
    {PlayInvalidUrl, "DPNERR_INVALIDURL", "The specified string is not a valid DirectPlay URL."},
    {PlayInvalidVersion, "DPNERR_INVALIDVERSION",
     "There was an attempt to connect to an invalid version of DirectPlay."},
    {PlayNoCaps, "DPNERR_NOCAPS",
     "The communication link that DirectPlay is attempting to use is not capable of this function."},
    {PlayNoConnection, "DPNERR_NOCONNECTION", "No communication link was established."},
    {PlayNoHostPlayer, "DPNERR_NOHOSTPLAYER", "There is currently no player acting as the host of the session."},
    {PlayNoMoreAddressComponents, "DPNERR_NOMOREADDRESSCOMPONENTS", "There are no more components to the address."},
    {PlayNoResponse, "DPNERR_NORESPONSE", "There was no response from the specified target."},
    {PlayNotAllowed, "DPNERR_NOTALLOWED", "The object is read-only; this function is not allowed on this object."},
    {PlayNotHost, "DPNERR_NOTHOST", "An attempt by the client to connect to a nonhost computer."},
    {PlayNotReady, "DPNERR_NOTREADY", "The object is not ready for use."},
    {PlayNotRegistered, "DPNERR_NOTREGISTERED", "The application has not been registered."},
    {PlayPlayerAlreadyInGroup, "DPNERR_PLAYERALREADYINGROUP", "The player ID is already included in the group."},
    {PlayPlayerLost, "DPNERR_PLAYERLOST", "A player has lost the connection to the session."},
    {PlayPlayerNotInGroup, "DPNERR_PLAYERNOTINGROUP", "The player ID is not included in the group."},
    {PlayPlayerNotReachable, "DPNERR_PLAYERNOTREACHABLE", "The player cannot be reached."},
    {PlaySendTooLarge, "DPNERR_SENDTOOLARGE", "The buffer was too large to send."},
    {PlaySessionFull, "DPNERR_SESSIONFULL",
     "The request to connect to the host or server failed because the maximum number of players allotted for the "
     "session has been reached."},
    {PlayTableFull, "DPNERR_TABLEFULL", "The internal table is full."},
    {PlayTimedOut, "DPNERR_TIMEDOUT", "The operation could not complete because it has timed out."},
    {PlayUninitialized, "DPNERR_UNINITIALIZED", "The requested object has not been initialized."},
    {PlayUserCancel, "DPNERR_USERCANCEL", "The user canceled the operation."},

    {VoiceBufferTooSmall, "DVERR_BUFFERTOOSMALL", "The supplied buffer is not large enough."},
    {VoiceException, "DVERR_EXCEPTION", "An exception occurred when processing the request."},
    {VoiceInvalidFlags, "DVERR_INVALIDFLAGS", "The flags passed to this method are invalid."},
    {VoiceInvalidObject, "DVERR_INVALIDOBJECT", "The DirectPlay Voice object is invalid."},
    {VoiceInvalidPlayer, "DVERR_INVALIDPLAYER", "The player ID is not recognized as a valid player ID."},
    {VoiceInvalidGroup, "DVERR_INVALIDGROUP", "The group ID is not recognized as a valid group ID."},
    {VoiceInvalidHandle, "DVERR_INVALIDHANDLE", "The handle specified is invalid."},
    {VoiceSessionLost, "DVERR_SESSIONLOST", "The transport has lost the connection to the session."},
    {VoiceNoVoiceSession, "DVERR_NOVOICESESSION", "The session specified is not a voice session."},
    {VoiceConnectionLost, "DVERR_CONNECTIONLOST", "The connection to the voice session has been lost."},
    {VoiceNotInitialized, "DVERR_NOTINITIALIZED", "The object has not been initialized."},
    {VoiceConnected, "DVERR_CONNECTED", "The object is connected to a voice session."},
    {VoiceNotConnected, "DVERR_NOTCONNECTED", "The object is not connected to a voice session."},
    {VoiceConnectAborting, "DVERR_CONNECTABORTING", "The connection is being disconnected."},
    {VoiceNotAllowed, "DVERR_NOTALLOWED", "The object does not have permission to perform this operation."},
    {VoiceInvalidTarget, "DVERR_INVALIDTARGET", "The specified target is not a valid player ID or group ID."},
    {VoiceTransportNotHost, "DVERR_TRANSPORTNOTHOST", "The object is not the host of the transport session."},
    {VoiceCompressionNotSupported, "DVERR_COMPRESSIONNOTSUPPORTED", "The specified compression type is not supported."},
    {VoiceAlreadyPending, "DVERR_ALREADYPENDING", "An asynchronous call of this type is already pending."},
    {VoiceSoundInitFailure, "DVERR_SOUNDINITFAILURE", "A failure was encountered initializing the sound card."},
    {VoiceTimeout, "DVERR_TIMEOUT", "The operation could not be performed in the specified time."},
    {VoiceConnectAborted, "DVERR_CONNECTABORTED", "The connect operation was canceled."},
    {VoiceNo3DSound, "DVERR_NO3DSOUND", "The local computer does not support 3-D sound."},
    {VoiceAlreadyBuffered, "DVERR_ALREADYBUFFERED", "There is already a user buffer for the specified ID."},
    {VoiceNotBuffered, "DVERR_NOTBUFFERED", "There is no user buffer for the specified ID."},
    {VoiceHosting, "DVERR_HOSTING", "The object is the host of the session."},
    {VoiceNotHosting, "DVERR_NOTHOSTING", "The object is not the host of the session."},
    {VoiceInvalidDevice, "DVERR_INVALIDDEVICE", "The specified device is not valid."},
    {VoiceRecordSystemError, "DVERR_RECORDSYSTEMERROR", "An error in the recording system occurred."},
    {VoicePlaybackSystemError, "DVERR_PLAYBACKSYSTEMERROR", "An error in the playback system occurred."},
    {VoiceSendError, "DVERR_SENDERROR", "An error occurred while sending data."},
    {VoiceUserCancel, "DVERR_USERCANCEL", "The user canceled the operation."},
    {VoiceRunSetup, "DVERR_RUNSETUP", "The specified audio configuration has not been tested."},
    {VoiceIncompatibleVersion, "DVERR_INCOMPATIBLEVERSION",
     "The client connected to a voice session that is incompatible with the host."},
    {VoiceInitialized, "DVERR_INITIALIZED",
     "The Initialize method failed because the object has already been initialized."},
    {VoiceNoTransport, "DVERR_NOTRANSPORT", "The specified object is not a valid transport."},
    {VoiceNoCallback, "DVERR_NOCALLBACK",
     "This operation cannot be performed because no callback function was specified."},
    {VoiceTransportNotInit, "DVERR_TRANSPORTNOTINIT", "The specified transport is not yet initialized."},
    {VoiceTransportNoSession, "DVERR_TRANSPORTNOSESSION",
     "The specified transport is valid but is not connected or hosting."},
    {VoiceTransportNoPlayer, "DVERR_TRANSPORTNOPLAYER",
     "The specified transport is connected or hosting but no local player exists."},
};

// The one search behind both Name and Description, so that for a given code the two always speak
// of the same row. The result points into the table and stays valid for the whole run; it is null
// when no row has the value. The search keeps no state and reads only constants, so threads may
// run it at the same time without a lock.
const Entry* Find(Code code)
{
    // The rows are grouped by subsystem (general, graphics, sound, network play, voice) and not
    // sorted by value, so the search has to go through them one by one from the top. The loop
    // variable must stay a reference: its address is what gets returned, and the address of a copy
    // would be dead as soon as the loop is left.
    for (const Entry& e : Table) {
        // Leaving at the first match is what lets the earlier row win. Fail stops at the seventh
        // row and gives "E_FAIL". A DSERR_GENERIC row added among the sound rows would have the
        // same value and would not be reached; the same row put above Fail would take over the
        // name and text of every plain E_FAIL. The place of a new row therefore matters whenever
        // its value is already in the table.
        if (e.code == code)
            return &e;
    }
    // A code without a row is an expected case. Each of the two callers turns this null into a
    // fallback text of its own, so it does not get out of this namespace.
    return nullptr;
}

}  // namespace

// Gives the listed name, or the value itself in hexadecimal, so the result is not null and can go
// straight into a "%s". The two results live differently long: a listed name lasts for the whole
// run, while the hexadecimal text lasts only until this thread asks for another unlisted code, or
// ends. The pointer does not tell which kind it is, so a caller that keeps the name or gives it to
// another thread has to copy it first.
const char* Name(Code code)
{
    // A listed code returns here and leaves the buffer below alone, so asking for DeviceLost
    // ("D3DERR_DEVICELOST") does not disturb a hexadecimal text that the caller still holds from
    // an earlier call.
    if (const Entry* e = Find(code))
        return e->name;
    // The text must outlive the call, because its address is returned, so an ordinary local array
    // would not do. A plain static one would be shared by all threads, which could then write over
    // each other's text. One buffer per thread still means that two unlisted codes named in the
    // same print call share it, and both places show the one formatted last. Sixteen characters
    // are enough: "0x", eight digits and the closing zero take eleven.
    thread_local char buffer[16];
    // The cast gives "%X" the unsigned int it expects, so a value with its top bit set, as failure
    // codes have, prints as plain digits without a minus sign. "%08X" pads with zeros to eight
    // digits: 0x1234, if it has no row, becomes "0x00001234". The size passed is that of the whole
    // array because buffer is an array here; through a pointer, sizeof would give the size of the
    // pointer instead.
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(code));
    return buffer;
}

// Makes its own search, so it can be called without Name, or before or after it. Its result is a
// string literal in both cases and so, unlike a name, may be kept or given to another thread
// without a copy.
const char* Description(Code code)
{
    // The text goes out as it stands in the row. Each one ends with its own full stop and holds no
    // line break, so a caller that builds a report adds the line ends but no closing punctuation.
    if (const Entry* e = Find(code))
        return e->description;
    // The same text for every code without a row, so it does not tell which code it was: only Name
    // keeps the number. For an unlisted 0x1234 the pair reads "0x00001234" and "n/a", and a report
    // that showed the description alone would lose the value.
    return "n/a";
}

}  // namespace result
