// Controllers, their pumps and the widgets they write belong to the thread
// that runs the main loop; a call from a worker is a programming error that
// would otherwise show up as a rare race.
#pragma once

namespace quendry::core {

bool on_main_thread();

// Stops the program when called from any other thread.
void assert_main_thread();

} // namespace quendry::core
