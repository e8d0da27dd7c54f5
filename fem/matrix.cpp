/*
 * Owns the storage of dense matrices and computes their products, scaled copies and inverses. The
 * sizing constructor and the first assignment to an empty matrix both go through Allocate, and the
 * sizes stay as they are from then on. Products, scaled copies and inverses are built in new
 * matrices that the caller owns, and the operands stay unchanged.
 */
#include "fem/matrix.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace norvanta {
namespace {

// std::_Exit runs no destructors and no atexit handlers.
[[noreturn]] void Misuse() { std::_Exit(1); }

// A count that physical memory cannot hold is refused before the allocator
// is asked, which might otherwise overcommit and fail only when touched.
bool FitsInMemory(int64_t count) {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // When the system does not report its memory, the request goes on and the allocator decides.
    if (pages <= 0 || pageSize <= 0) return true;
    // The limit is counted in doubles, so the count is not multiplied into bytes and cannot
    // overflow. With 8 GiB the limit is 2^30 doubles, which a 32768 x 32768 matrix just meets.
    return count <= int64_t(pages) * pageSize / int64_t(sizeof(double));
}

}  // namespace

Matrix::Matrix(int32_t rows, int32_t cols, double fill) { Allocate(rows, cols, fill); }

void Matrix::Allocate(int32_t rows, int32_t cols, double fill) {
    if (rows < 1 || cols < 1) Misuse();
    // Widened before multiplying: 50000 x 50000 is 2.5e9 and would overflow 32 bits.
    const int64_t count = int64_t(rows) * cols;
    if (!FitsInMemory(count)) Misuse();
    data_.reset(new (std::nothrow) double[size_t(count)]);
    if (!data_) Misuse();
    rows_ = rows;
    cols_ = cols;
    std::fill(data_.get(), data_.get() + count, fill);
}

double& Matrix::At(int32_t i, int32_t j) {
    if (i < 0 || i >= rows_ || j < 0 || j >= cols_) Misuse();
    return Row(i)[j];
}

double Matrix::At(int32_t i, int32_t j) const { return const_cast<Matrix&>(*this).At(i, j); }

Matrix& Matrix::operator=(const Matrix& source) {
    if (this == &source) return *this;
    if (!data_) Allocate(source.rows_, source.cols_, 0.0);
    if (rows_ != source.rows_ || cols_ != source.cols_) Misuse();
    std::copy(source.data_.get(), source.data_.get() + int64_t(rows_) * cols_, data_.get());
    return *this;
}

std::unique_ptr<Matrix> Matrix::operator*(const Matrix& b) const {
    if (cols_ != b.rows_) Misuse();
    auto c = std::make_unique<Matrix>(rows_, b.cols_, 0.0);
    for (int32_t i = 0; i < rows_; ++i)
        for (int32_t j = 0; j < b.cols_; ++j) {
            double sum = 0.0;
            for (int32_t k = 0; k < cols_; ++k) sum = sum + At(i, k) * b.At(k, j);
            c->At(i, j) = sum;
        }
    return c;
}

std::unique_ptr<Matrix> Matrix::Scale(double s) const {
    auto result = std::make_unique<Matrix>(rows_, cols_, 0.0);
    const int64_t count = int64_t(rows_) * cols_;
    for (int64_t k = 0; k < count; ++k) result->data_[size_t(k)] = s * data_[size_t(k)];
    return result;
}

std::unique_ptr<Matrix> Matrix::Inverse() const {
    if (rows_ != cols_) Misuse();
    const int32_t n = rows_;
    auto r = std::make_unique<Matrix>(n, n, 0.0);
    Matrix w(n, n, 0.0);
    // Row operations that turn w into the identity turn r from the identity into the inverse. For
    // rows (2, 1) and (1, 1), the first pivot leaves (0, 0.5) in row two, and r ends as (1, -1)
    // and (-1, 2).
    w = *this;
    for (int32_t i = 0; i < n; ++i) r->At(i, i) = 1.0;
    // Rows are walked through pointers: every index below is in range once
    // the sizes agree, and the elimination is the cost of a dense solve.
    for (int32_t k = 0; k < n; ++k) {
        double* wk = w.Row(k);
        double* rk = r->Row(k);
        double p = wk[k];
        if (p != 1.0) {
            if (p == 0.0) p = 1.0e-8;
            for (int32_t j = 0; j < n; ++j) wk[j] = wk[j] / p;
            for (int32_t j = 0; j < n; ++j) rk[j] = rk[j] / p;
        }
        for (int32_t i = 0; i < n; ++i) {
            if (i == k) continue;
            double* wi = w.Row(i);
            double* ri = r->Row(i);
            // Kept as a copy because the loop below overwrites wi[k] when j reaches k.
            const double f = wi[k];
            if (f == 0.0) continue;
            for (int32_t j = 0; j < n; ++j) {
                wi[j] = wi[j] - f * wk[j];
                ri[j] = ri[j] - f * rk[j];
            }
        }
    }
    return r;
}

}  // namespace norvanta
