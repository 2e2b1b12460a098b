#pragma once

namespace jg {

// How strongly a paper card lifts off the page: `page` for free-standing
// panels, `row` for rows in lists.
enum class PaperElevation { page, row };

} // namespace jg
