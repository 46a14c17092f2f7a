/*
 * Checks how the AND, OR and XOR operations fold a list of boolean results into one, working
 * through the common IQVLogicalOperation interface. The helpers create an operation by name and
 * drive it through reset, addResult and evaluate, in that order, because evaluating uses up stored
 * results. The message for an empty operation is captured by pointing the global g_pDebugStream at
 * a local stream.
 */
#include "QVAndOperation.h"
#include "QVOrOperation.h"
#include "QVTrace.h"
#include "QVXorOperation.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <sstream>

namespace {

std::unique_ptr<IQVLogicalOperation> make(const std::string& name) {
  if (name == "AND") return std::make_unique<QVAndOperation>();
  if (name == "OR") return std::make_unique<QVOrOperation>();
  // Anything but "AND" or "OR" ends up here, so a mistyped name gives an XOR operation instead of
  // an error.
  return std::make_unique<QVXorOperation>();
}

bool evaluate(IQVLogicalOperation& op, std::initializer_list<bool> results) {
  // Drops results left over from an earlier evaluation, so the outcome depends on the given list
  // alone.
  op.reset();
  for (bool r : results) op.addResult(r);
  return op.evaluate();
}

TEST(QVLogicalOperation, FoldsTheResults) {
  struct Case { const char* op; std::initializer_list<bool> results; bool expected; };
  // XOR means exactly one true, not odd parity: {true, false, true, true} holds three trues and
  // still expects false.
  const Case cases[] = {
      {"AND", {true}, true}, {"AND", {false}, false}, {"AND", {true, true, false}, false},
      {"AND", {true, true}, true},
      {"OR", {true}, true}, {"OR", {false, false}, false}, {"OR", {false, true, false}, true},
      {"XOR", {true}, true}, {"XOR", {false}, false}, {"XOR", {true, false, false}, true},
      {"XOR", {false, false}, false}, {"XOR", {true, false, true, true}, false},
  };
  for (const Case& c : cases) {
    auto op = make(c.op);
    EXPECT_EQ(evaluate(*op, c.results), c.expected) << c.op;
  }
}

TEST(QVLogicalOperation, NoResultsIsFalseWithATraceLine) {
  std::ostringstream trace;
  g_pDebugStream = &trace;
  for (const char* name : {"AND", "OR", "XOR"}) EXPECT_FALSE(make(name)->evaluate()) << name;
  // The global holds a raw pointer to the local stream, so it must be cleared before that stream
  // is destroyed.
  g_pDebugStream = nullptr;
  const std::string text = trace.str();
  EXPECT_NE(text.find("No condition-results in QVBoolArray. Cannot perform AND.FILE : "),
            std::string::npos);
  EXPECT_NE(text.find("Cannot perform OR."), std::string::npos);
  EXPECT_NE(text.find("Cannot perform XOR."), std::string::npos);
}

TEST(QVLogicalOperation, EvaluateConsumesTheResults) {
  QVAndOperation op;
  EXPECT_TRUE(evaluate(op, {true, true}));
  EXPECT_FALSE(op.evaluate());  // nothing left

  // XOR stops at the second true result; the fourth stays until the next evaluate.
  QVXorOperation xorOp;
  EXPECT_FALSE(evaluate(xorOp, {true, false, true, false}));
  EXPECT_FALSE(xorOp.evaluate());  // the remaining false alone
  EXPECT_FALSE(evaluate(xorOp, {true, false, true, true}));
  EXPECT_TRUE(xorOp.evaluate());  // the remaining true alone
}

TEST(QVLogicalOperation, CombineNamesAndClones) {
  QVXorOperation xorOp;
  xorOp.addResult(true);
  // combine works on its two arguments alone; the true added above stays stored for the clone
  // checks below.
  EXPECT_TRUE(xorOp.combine(true, false));
  EXPECT_TRUE(xorOp.combine(false, true));
  EXPECT_FALSE(xorOp.combine(true, true));
  EXPECT_FALSE(xorOp.combine(false, false));
  EXPECT_TRUE(QVAndOperation().combine(true, true));
  EXPECT_FALSE(QVOrOperation().combine(false, false));

  EXPECT_EQ(QVAndOperation().getName(), "AND");
  EXPECT_EQ(QVOrOperation().getName(), "OR");
  EXPECT_EQ(xorOp.getName(), "Xor operation");

  // The clone holds the same results; evaluating it leaves the original's.
  std::unique_ptr<IQVLogicalOperation> copy(xorOp.clone());
  EXPECT_EQ(copy->getName(), "Xor operation");
  EXPECT_TRUE(copy->evaluate());
  EXPECT_TRUE(xorOp.evaluate());

  // The second reset runs on an operation that is already empty.
  xorOp.reset();
  xorOp.reset();
  EXPECT_EQ(xorOp.getName(), "Xor operation");
  EXPECT_FALSE(xorOp.evaluate());
}

}  // namespace
