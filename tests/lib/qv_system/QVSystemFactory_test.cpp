/*
 * Checks that the factory is one shared instance and that its create calls return new objects
 * owned by the caller.
 */
#include "IQVCriticalSection.h"
#include "IQVSemaphore.h"
#include "QVSystemFactory_Win32.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(SystemFactory, IsOneInstanceMakingNewObjects) {
  IQVSystemFactory& factory = QVSingletonHolder<QVSystemFactory_Win32>::Instance();
  EXPECT_EQ(&factory, &QVSingletonHolder<QVSystemFactory_Win32>::Instance());
  std::unique_ptr<IQVCriticalSection> a(factory.createCriticalSection()),
      b(factory.createCriticalSection());
  // Equal names still give two objects; sharing a name does not mean sharing the object.
  std::unique_ptr<IQVSemaphore> c(factory.createSemaphore("s", 1)), d(factory.createSemaphore("s", 1));
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a.get(), b.get());
  EXPECT_NE(c, nullptr);
  EXPECT_NE(c.get(), d.get());
}

}  // namespace
