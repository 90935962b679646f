// SPDX-License-Identifier: MIT
// Every zelmar.Scaler of the process, so that a child of fork() can take
// back the frame locks that threads of its parent held at the fork.
#pragma once

namespace zelmar_python {

class Scaler;

// A scaler joins when it is made and leaves before it is destroyed.
void registerScaler(Scaler* scaler);
void unregisterScaler(Scaler* scaler);

// Installs the fork handlers, once per process however often it is called.
void handleForks();

}  // namespace zelmar_python
