/*
 * Puts a yes or no question in front of clearing the saved house. Ask and Cancel just switch the
 * question's visibility; Confirm alone reaches the house store.
 */
#include "game/parents/new_house.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "game/house/house_store.h"
#include "game/parents/parental_controller.h"

void NewHouse::OnDisable() {
    // A panel closed while the question is up opens without it next time.
    if (confirm)
        confirm->SetActive(false);
}

void NewHouse::Ask() {
    if (confirm)
        confirm->SetActive(true);
}

void NewHouse::Cancel() {
    if (confirm)
        confirm->SetActive(false);
}

void NewHouse::Confirm() {
    // The question and the panel are closed before the store is looked up, so they go away even in
    // a run without a store.
    Cancel();
    if (panel)
        panel->CloseInfo();
    if (HouseStore* store = HouseStore::Instance)
        store->NewHouse();
    else
        engine::LogWarning("New house: no house store in this run; nothing to clear");
}

void NewHouse::Reflect(engine::StructBuilder<NewHouse>& r) {
    r.Field("confirm", &NewHouse::confirm)
        .Field("panel", &NewHouse::panel)
        .Op("Ask", &NewHouse::Ask)
        .Op("Cancel", &NewHouse::Cancel)
        .Op("Confirm", &NewHouse::Confirm);
}
