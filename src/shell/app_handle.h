#pragma once

#include "context/app_context.h"

namespace pos::shell {

// What the application hands to the asset table's preparation: read access to its context.
class AppHandle {
public:
    explicit AppHandle(const context::AppContext& context) : context_(context) {}
    const context::AppContext& context() const { return context_; }

private:
    const context::AppContext& context_;
};

}  // namespace pos::shell
