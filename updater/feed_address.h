// The feed's address this build was given (the update parameters).
#pragma once

// The address, or nullptr for a build without update parameters: such an
// updater fetches nothing.
const wchar_t* configured_feed_address();
