/*
 * Turns error codes and whole errors into text. ErrorCodeName maps each enumerator to its own
 * spelling, and both stream operators go through it, so a code reads the same whether it is
 * printed alone or as part of an Error. Nothing here allocates or keeps state.
 */
#include "engine/core/error.h"

#include <ostream>

namespace engine {

// The result is a string literal in every branch, so it is never null, stays valid for the whole
// run and must not be freed.
const char* ErrorCodeName(ErrorCode code) {
    // There is no default label, so a compiler that checks enum switches can report an enumerator
    // added to the header without a case here.
    switch (code) {
    case ErrorCode::None:
        return "None";
    // Cases match enumerators, not numbers, so renumbering a range in the header leaves this
    // mapping correct; renaming an enumerator means changing its string by hand.
    case ErrorCode::FileMissing:
        return "FileMissing";
    case ErrorCode::FileUnreadable:
        return "FileUnreadable";
    case ErrorCode::FileNotRegular:
        return "FileNotRegular";
    case ErrorCode::ContentTooLarge:
        return "ContentTooLarge";
    case ErrorCode::FileWriteFailed:
        return "FileWriteFailed";
    case ErrorCode::DataDirUnavailable:
        return "DataDirUnavailable";
    case ErrorCode::ContentBadName:
        return "ContentBadName";
    case ErrorCode::SceneUnknownName:
        return "SceneUnknownName";
    case ErrorCode::SceneAlreadyLoaded:
        return "SceneAlreadyLoaded";
    case ErrorCode::SceneUnreadable:
        return "SceneUnreadable";
    case ErrorCode::SceneSyntax:
        return "SceneSyntax";
    case ErrorCode::SceneNotObject:
        return "SceneNotObject";
    case ErrorCode::SceneUnknownKey:
        return "SceneUnknownKey";
    case ErrorCode::SceneBadValue:
        return "SceneBadValue";
    // The value follows from the header's range start: SceneUnknownName is 200 and this is the
    // seventh after it, so 207 gives "SceneUnknownType".
    case ErrorCode::SceneUnknownType:
        return "SceneUnknownType";
    case ErrorCode::SceneUnknownValue:
        return "SceneUnknownValue";
    case ErrorCode::SceneOutOfRange:
        return "SceneOutOfRange";
    case ErrorCode::SceneTooDeep:
        return "SceneTooDeep";
    case ErrorCode::SceneMissingObject:
        return "SceneMissingObject";
    case ErrorCode::SceneMissingComponent:
        return "SceneMissingComponent";
    case ErrorCode::SceneNotLoaded:
        return "SceneNotLoaded";
    case ErrorCode::SceneNoWorld:
        return "SceneNoWorld";
    case ErrorCode::PrefsUnreadable:
        return "PrefsUnreadable";
    case ErrorCode::PrefsCorrupt:
        return "PrefsCorrupt";
    case ErrorCode::PrefsKeptAside:
        return "PrefsKeptAside";
    case ErrorCode::PrefsNotSaved:
        return "PrefsNotSaved";
    case ErrorCode::ScriptUnknownCommand:
        return "ScriptUnknownCommand";
    case ErrorCode::ScriptBadNumber:
        return "ScriptBadNumber";
    case ErrorCode::ScriptUnexpected:
        return "ScriptUnexpected";
    case ErrorCode::ScriptBadPointer:
        return "ScriptBadPointer";
    case ErrorCode::ScriptBadDuration:
        return "ScriptBadDuration";
    case ErrorCode::ScriptBadName:
        return "ScriptBadName";
    case ErrorCode::ScriptUnreadable:
        return "ScriptUnreadable";
    case ErrorCode::HttpProtocol:
        return "HttpProtocol";
    case ErrorCode::HttpConnection:
        return "HttpConnection";
    case ErrorCode::HttpTimedOut:
        return "HttpTimedOut";
    case ErrorCode::HttpTooLarge:
        return "HttpTooLarge";
    case ErrorCode::HttpTooManyRedirects:
        return "HttpTooManyRedirects";
    case ErrorCode::HttpScheme:
        return "HttpScheme";
    case ErrorCode::HttpCancelled:
        return "HttpCancelled";
    case ErrorCode::RemoteConfigBadDocument:
        return "RemoteConfigBadDocument";
    case ErrorCode::RemoteConfigLinkRefused:
        return "RemoteConfigLinkRefused";
    case ErrorCode::ControllerSyntax:
        return "ControllerSyntax";
    case ErrorCode::ControllerBadData:
        return "ControllerBadData";
    case ErrorCode::SkeletonBadData:
        return "SkeletonBadData";
    case ErrorCode::PictureUnknownFormat:
        return "PictureUnknownFormat";
    case ErrorCode::PictureTooLarge:
        return "PictureTooLarge";
    case ErrorCode::PictureRefusedFormat:
        return "PictureRefusedFormat";
    case ErrorCode::PictureUndecodable:
        return "PictureUndecodable";
    case ErrorCode::PictureNoDevice:
        return "PictureNoDevice";
    }
    // Reached only by a value that matches no enumerator, such as 107 cast to ErrorCode, which
    // lies in the gap after ContentBadName (106).
    return "Unknown";
}

// Prints the name, never the number; a scoped enum has no stream output of its own.
std::ostream& operator<<(std::ostream& out, ErrorCode code) {
    return out << ErrorCodeName(code);
}

// The separator is written even when the message is empty, so a default Error prints as "None: ".
std::ostream& operator<<(std::ostream& out, const Error& error) {
    return out << ErrorCodeName(error.code) << ": " << error.message;
}

} // namespace engine
