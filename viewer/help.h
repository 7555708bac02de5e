#pragma once
// The Help command: the help file shown in the text viewer, on the record store lent to it.

namespace viewer {

// Loads kelmar.doc of the current directory into the record store, shows it in the text
// viewer and gives the store back: the default index file reloaded when records had been in
// memory, else empty. Asks first when there are unsaved changes.
void help_command();

}  // namespace viewer
