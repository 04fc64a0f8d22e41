/*
 * Fills in a missing label reference in Awake, then writes the version in Start.
 */
#include "game/parents/app_version_text.h"

#include "engine/platform/system_info.h"

void AppVersionText::Awake() {
    if (!versionText)
        versionText = GetComponent<engine::Text>();
}

void AppVersionText::Start() {
    if (versionText)
        versionText->SetText(engine::SystemInfo::Version());
}
