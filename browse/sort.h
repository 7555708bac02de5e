#pragma once
// The Sort command of the Data menu.

namespace browse {

// Asks for a field and an order, then drops the records marked deleted and orders the rest on
// that field. Either popup dismissed ends it with the store and the modified flag as they were.
void sort_records();

}  // namespace browse
