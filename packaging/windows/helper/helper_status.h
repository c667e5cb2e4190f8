// What the installer's helper answers with: its exit status, which the
// installer script reads by these names (helper_answers.cmake writes them
// out for it), so each is written with its number.
#pragma once

enum helper_status : int {
    done = 0,             // added, removed, or it is longadd's
    nothing_to_do = 1,    // already there, not there, or not longadd's
    unreadable = 2,       // PATH is not one string value that can be read whole: not written
    too_long = 3,         // PATH would pass what a variable holds: not written
    failed = 4,           // the key could not be opened or written, or a wrong command line
    made = 5,             // added, into a PATH value it made, there being none
    first_release = 6,    // registered as the first release registered it
    installed_later = 7,  // the release installed came after this one
    folder_refused = 10,  // plus the folder_verdict: no folder to install into
};
