/*
 * Checks matrix construction, element access, arithmetic and inversion against exact expected
 * elements, and that misuse ends the process. Two tables, one of misuses and one of inverses, each
 * feed a parameterised test, while plain tests cover the rest. FromRows and ExpectExactly
 * translate between nested lists and matrices; both take the column count from the first row, so a
 * list needs at least one row and rows of equal length.
 */
#include "fem/matrix.h"

#include <gtest/gtest.h>

#include "fem_support.h"

#include <cstring>
#include <vector>

namespace norvanta {
namespace {

// Every misuse ends the process at once with exit code 1.
struct Misuse {
    // Becomes the test's name once CaseName has turned other characters into underscores, so names
    // must still differ after that.
    const char* name;
    // A plain function pointer, so the table's lambdas cannot capture and each builds its own
    // matrices.
    void (*run)();
};

const Misuse kMisuses[] = {
    {"zero rows", [] { Matrix m(0, 3, 0.0); }},
    {"negative columns", [] { Matrix m(3, -1, 0.0); }},
    {"row past the end", [] { Matrix m(2, 2, 0.0); m.At(2, 0) = 1; }},
    {"negative column", [] { Matrix m(2, 2, 0.0); m.At(0, -1) = 1; }},
    {"product of unequal inner sizes", [] { Matrix a(2, 3, 1.0), b(2, 3, 1.0); auto c = a * b; }},
    {"assignment between sizes", [] { Matrix a(2, 2, 0.0), b(3, 3, 0.0); a = b; }},
    {"inverse of a non-square matrix", [] { Matrix m(2, 3, 1.0); auto r = m.Inverse(); }},
    // 65,536^2 wraps to 0 and 100,000^2 to 1,410,065,408 in 32 bits; both
    // counts are far beyond memory.
    {"65536 squared", [] { Matrix m(65536, 65536, 0.0); }},
    {"100000 squared", [] { Matrix m(100000, 100000, 1.0); }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Misuse& m, std::ostream* os) { *os << m.name; }

class MatrixMisuse : public testing::TestWithParam<Misuse> {};

TEST_P(MatrixMisuse, EndsTheProcessWithCodeOne) {
    // This style starts the test program afresh for the child process instead of carrying on from
    // a bare fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The misuse runs in the child, which must exit normally with code 1; death by a signal or a
    // return from run() fails the test.
    EXPECT_EXIT(GetParam().run(), testing::ExitedWithCode(1), "");
}

INSTANTIATE_TEST_SUITE_P(Table, MatrixMisuse, testing::ValuesIn(kMisuses), fem_test::CaseName);

Matrix FromRows(const std::vector<std::vector<double>>& rows) {
    Matrix m(int32_t(rows.size()), int32_t(rows[0].size()), 0.0);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j) m.At(int32_t(i), int32_t(j)) = rows[i][j];
    return m;
}

// The size assertions return before the loops, since reading past the end with At would end the
// whole test process.
void ExpectExactly(const Matrix& m, const std::vector<std::vector<double>>& rows) {
    ASSERT_EQ(m.rows(), int32_t(rows.size()));
    ASSERT_EQ(m.cols(), int32_t(rows[0].size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            EXPECT_EQ(m.At(int32_t(i), int32_t(j)), rows[i][j]) << i << "," << j;
}

TEST(Matrix, FillsEveryElement) {
    const Matrix m(2, 3, 7.5);
    ExpectExactly(m, {{7.5, 7.5, 7.5}, {7.5, 7.5, 7.5}});
}

TEST(Matrix, ProductScaleAndAssignment) {
    const Matrix a = FromRows({{1, 2, 3}, {4, 5, 6}});
    const Matrix b = FromRows({{1, 0, 2, -1}, {0, 1, 1, 0}, {1, 1, 0, 2}});
    // The first element, for instance, is 1*1 + 2*0 + 3*1 = 4.
    ExpectExactly(*(a * b), {{4, 5, 4, 5}, {10, 11, 13, 8}});
    ExpectExactly(*a.Scale(-0.5), {{-0.5, -1, -1.5}, {-2, -2.5, -3}});
    // A default-constructed matrix takes on the size of its source, unlike the 2 x 2 matrix in the
    // misuse table that is assigned a 3 x 3 one.
    Matrix empty;
    empty = a;
    ExpectExactly(empty, {{1, 2, 3}, {4, 5, 6}});
}

struct InverseCase {
    const char* name;
    std::vector<std::vector<double>> operand, inverse;
};

// The expected values are those of elimination in which a zero pivot counts as 1e-8. For {{1, 2},
// {2, 4}} the second row reduces to (0, 0 | -2, 1); dividing by 1e-8 gives (-2e8, 1e8), and taking
// twice that from (1, 0) leaves (400000001, -2e8).
const InverseCase kInverses[] = {
    {"zero 1x1", {{0.0}}, {{1.0e8}}},
    {"two", {{2.0}}, {{0.5}}},
    {"one", {{1.0}}, {{1.0}}},
    {"swap needs no exchange", {{0, 1}, {1, 0}}, {{0, 1}, {1, -1.0e-8}}},
    {"zero 2x2", {{0, 0}, {0, 0}}, {{1.0e8, 0}, {0, 1.0e8}}},
    {"singular", {{1, 2}, {2, 4}}, {{400000001, -200000000}, {-200000000, 100000000}}},
    {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"diagonal", {{4, 0}, {0, -0.25}}, {{0.25, 0}, {0, -4}}},
};

void PrintTo(const InverseCase& c, std::ostream* os) { *os << c.name; }

class MatrixInverse : public testing::TestWithParam<InverseCase> {};

TEST_P(MatrixInverse, FollowsGaussJordanWithoutExchanges) {
    ExpectExactly(*FromRows(GetParam().operand).Inverse(), GetParam().inverse);
}

INSTANTIATE_TEST_SUITE_P(Table, MatrixInverse, testing::ValuesIn(kInverses), fem_test::CaseName);

// The determinant is 18, so the inverse holds fractions that binary cannot store exactly, and the
// product is compared within a tolerance. The pivots 4, 2.75 and about 1.64 stay well away from
// zero.
TEST(Matrix, InverseOfAWellPosedMatrixIsTheInverse) {
    const Matrix a = FromRows({{4, 1, 0}, {1, 3, 1}, {0, 1, 2}});
    const auto product = a * *a.Inverse();
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(product->At(i, j), i == j ? 1.0 : 0.0, 1e-15);
}

}  // namespace
}  // namespace norvanta
