#pragma once
// The definition document model.

#include "definition_kernel/document.hpp"
#include "definition_kernel/flow_guide.hpp"
#include "definition_kernel/flow_step.hpp"
#include "definition_kernel/known_ref.hpp"
#include "definition_kernel/rule.hpp"
#include "definition_kernel/shape.hpp"
