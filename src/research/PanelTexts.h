#pragma once
// The texts of the detail panel, from the cells of one ST list row: the
// digest with the latest penalty step, the holder entries, and the address of
// a holder's shareholding page.
#include <string>
#include <string_view>
#include <vector>

#include "common/Endpoints.h"

namespace kestrova {

// The latest regulatory step from column 25 ("|"-joined): member 2 followed
// by the kind of the last document member 3 names, or "..." when it names
// none (or the cell is empty).
std::string PenaltySummary(std::string_view penalties);

// What separates the digest's parts.
inline constexpr std::string_view kDigestBreak = " \r\n\r\n";

// The digest label: audit opinion, holder count, industry and the penalty
// summary, each followed by a blank and two line breaks (the last without).
std::string DigestText(std::string_view auditOpinion, std::string_view holderCount, std::string_view industry,
                       std::string_view penaltySummary);

// Column 26 split at "，": the first member is a short figure shown alone,
// members 2 to 11 are the holder entries (at most ten).
struct HolderEntries {
  std::string figure;
  std::vector<std::string> holders;
};
HolderEntries HolderEntriesOf(std::string_view topHolders);

// The holder's shareholding page for a holder entry: the entry without its
// digits and without "(", "）", "%" and ".", every byte per-cent encoded.
std::string HolderPageAddress(const Endpoints& endpoints, std::string_view holderEntry);

}  // namespace kestrova
