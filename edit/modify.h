#pragma once
// The Modify command: each record whose chosen field holds a text, edited in place in turn.

namespace edit {

// Asks for a field and a search text, then shows every matching record in the record form
// for its four fields to be changed, or its Recipe emptied to mark it deleted, asking after
// each whether to go on. Called only when the store holds a record.
void modify_records();

}  // namespace edit
