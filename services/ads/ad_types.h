// Value types of the ad service stand-in: requests and their builder, request configuration, sizes, positions,
// errors, rewards and paid values. Plain copyable data; nothing here talks to the service or touches threads.
// A request is immutable once built; every load records the request it was given.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace services::ads {

// The kinds of ad the service serves; also used to tag recorded requests and calls.
enum class AdKind { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* KindName(AdKind kind);

// The child-directed tag of the request configuration: unset, false or true.
enum class TagForChildDirectedTreatment { Unspecified = -1, False = 0, True = 1 };

struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    std::string maxAdContentRating; // empty: none set
};

class AdRequest {
public:
    class Builder {
    public:
        Builder& AddExtra(std::string key, std::string value) {
            extras_[std::move(key)] = std::move(value);
            return *this;
        }
        AdRequest Build() const { return AdRequest(extras_); }

    private:
        std::map<std::string, std::string> extras_;
    };

    AdRequest() = default;
    const std::map<std::string, std::string>& Extras() const { return extras_; }
    // The extra's value, or empty when it is not set.
    std::string Extra(const std::string& key) const;

private:
    explicit AdRequest(std::map<std::string, std::string> extras) : extras_(std::move(extras)) {}
    std::map<std::string, std::string> extras_;
};

// A banner size in density-independent points. An adaptive size leaves the height to the service, which picks it
// from the screen; a width of FullWidth means the whole screen width.
struct AdSize {
    enum class Type { Standard, AnchoredAdaptive };
    static constexpr int FullWidth = -1;

    Type type = Type::Standard;
    int width = 320;
    int height = 50;

    static AdSize Banner() { return {Type::Standard, 320, 50}; }
    static AdSize Leaderboard() { return {Type::Standard, 728, 90}; }
    // Height 0: decided when laid out on a screen.
    static AdSize AnchoredAdaptiveFullWidth() { return {Type::AnchoredAdaptive, FullWidth, 0}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// Screen orientation passed with an app-open load.
enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

struct AdError {
    int code = 0;
    std::string message;
    // The error's text form.
    std::string ToString() const { return message; }
};

struct Reward {
    std::string type = "coins";
    double amount = 1;
};

struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode = "USD";
};

struct InitializationStatus {
    std::string version;
};

} // namespace services::ads
