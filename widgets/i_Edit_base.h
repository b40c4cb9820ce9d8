#pragma once
// The toolkit's base control and its buttons.
