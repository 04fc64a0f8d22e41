// Where a world point shows on the screen of a dump: the dumped screen places of a storey's (or room's)
// background and floor give where the camera stands and its scale, whatever the screen's shape and the camera's fit.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace system_support {

class ScreenMap {
public:
    // `under` is the storey's or room's path with its slash ("House/UpStairs/").
    ScreenMap(const nlohmann::json& dump, const std::string& under) {
        const nlohmann::json* floor = nullptr;
        if (dump.contains("objects"))
            for (const nlohmann::json& o : dump["objects"]) {
                const std::string path = o["path"];
                if (path == under + "Floor")
                    floor = &o;
                else if (path.starts_with(under) && path.ends_with("Background") && !bg_)
                    bg_ = &o;
            }
        if (!floor || !bg_ || (*floor)["screen"].is_null() || (*bg_)["screen"].is_null()) {
            ADD_FAILURE() << "no floor and background under " << under;
            bg_ = nullptr;
            return;
        }
        ppu_ = ((*bg_)["screen"][1].get<double>() - (*floor)["screen"][1].get<double>()) /
               ((*bg_)["world"][1].get<double>() - (*floor)["world"][1].get<double>());
    }
    // Screen pixels (origin bottom left) per world unit.
    double Scale() const { return ppu_; }
    double X(double wx) const {
        return bg_ ? (*bg_)["screen"][0].get<double>() + (wx - (*bg_)["world"][0].get<double>()) * ppu_ : 0;
    }
    double Y(double wy) const {
        return bg_ ? (*bg_)["screen"][1].get<double>() + (wy - (*bg_)["world"][1].get<double>()) * ppu_ : 0;
    }
    // "X Y" in whole screen pixels, as a script takes them.
    std::string At(double wx, double wy) const {
        return std::to_string(std::lround(X(wx))) + " " + std::to_string(std::lround(Y(wy)));
    }
    std::string At(const nlohmann::json& o, double dx, double dy) const {
        return At(o["world"][0].get<double>() + dx, o["world"][1].get<double>() + dy);
    }
    // The background's middle in world units.
    double BackgroundX() const { return bg_ ? (*bg_)["world"][0].get<double>() : 0; }
    double BackgroundY() const { return bg_ ? (*bg_)["world"][1].get<double>() : 0; }

private:
    const nlohmann::json* bg_ = nullptr;
    double ppu_ = 1;
};

} // namespace system_support
