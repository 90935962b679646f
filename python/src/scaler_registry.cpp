// SPDX-License-Identifier: MIT
#include "scaler_registry.h"

#include <pthread.h>

#include <mutex>
#include <unordered_set>

#include "scaler.h"

namespace zelmar_python {
namespace {

// Only made, and never destroyed, so that a fork during the interpreter's
// exit still finds them.
std::mutex& registryLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::unordered_set<Scaler*>& scalers() {
  static auto* all = new std::unordered_set<Scaler*>;
  return *all;
}

// The registry is held across fork() so that the child's copy of it is
// whole; the child then has only the forking thread, which is inside no
// Scaler call, so every frame lock held there belongs to a thread that no
// longer exists.
void beforeFork() { registryLock().lock(); }
void afterForkInParent() { registryLock().unlock(); }
void afterForkInChild() {
  for (Scaler* scaler : scalers()) scaler->afterForkInChild();
  registryLock().unlock();
}

}  // namespace

void registerScaler(Scaler* scaler) {
  std::lock_guard<std::mutex> lock(registryLock());
  scalers().insert(scaler);
}

void unregisterScaler(Scaler* scaler) {
  std::lock_guard<std::mutex> lock(registryLock());
  scalers().erase(scaler);
}

void handleForks() {
  // pthread_atfork rather than os.register_at_fork: its handlers run for
  // every fork() of the process, also those made in C by another extension,
  // and the child's runs while the child still has a single thread, before
  // any Python code (or another thread it starts) can reach a scaler. The
  // extension is never unloaded, so the handlers stay valid.
  static std::once_flag installed;
  std::call_once(installed,
                 [] { pthread_atfork(beforeFork, afterForkInParent, afterForkInChild); });
}

}  // namespace zelmar_python
