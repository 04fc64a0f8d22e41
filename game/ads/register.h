// Registers the advertising components (AdmobAdsManager, AppOpenAdLoading) and the enumerations their scene data
// names, so scene files can create them. Safe to call more than once.
#pragma once

void RegisterAdsComponents();
