// Until a drawing backend exists every front end is the null one.
#include "engine/platform/frontend.h"

namespace engine {

std::unique_ptr<Frontend> CreateFrontend(const FrontendOptions&) { return std::make_unique<NullFrontend>(); }

} // namespace engine
