// Registers the parents' area component types (ParentalController, OpenHyperlinks, RatePopUp, AndroidRate,
// AppVersionText) and the GameManager shell that the rating prompt reads. Safe to call more than once.
#pragma once

void RegisterParentsComponents();
