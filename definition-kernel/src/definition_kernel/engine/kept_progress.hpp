#pragma once
// Run progress as a session keeps it between commands. Sessions live until the process ends, so
// what each one keeps matters: a FormBox's status is one byte at the FormBox's place among its
// guide's FormBox ids, and a fired edge the place of its edge among the guide's edges, both places
// counted in the session's shared definition. Whatever names no FormBox or edge of the guide is kept
// as it is, so unpacking gives back exactly the progress that was packed. The places are those of the
// definition's guide plan.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "definition_kernel/engine/flow.hpp"
#include "definition_kernel/engine/prepared_definition.hpp"

namespace definition_kernel {

class KeptProgress {
 public:
  // `definition` must be the one given to `unpack` later.
  static KeptProgress pack(const RunProgress& progress, const PreparedDefinition& definition);
  RunProgress unpack(const PreparedDefinition& definition) const;

  const std::string& guide_id() const { return guide_id_; }
  bool has_statuses() const;

  friend bool operator==(const KeptProgress&, const KeptProgress&) = default;

 private:
  std::string guide_id_;
  std::vector<std::uint8_t> statuses_;  // by place among the FormBox ids: 0 no entry, else status + 1
  FormBoxStatuses other_statuses_;
  std::vector<std::uint32_t> fired_;  // places among the edges, ascending
  FiredEdges other_fired_;
  std::map<std::string, FormBoxWaitingState, std::less<>> waiting_;
};

}  // namespace definition_kernel
