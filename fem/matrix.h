#pragma once
// Dense row-major matrix of doubles for element matrices and the dense
// reference solve. Its own misuse (sizes, indices, failed allocation) ends
// the process with exit code 1 and no message.
#include <cstdint>
#include <memory>

namespace norvanta {

class Matrix {
public:
    // A matrix without data: the first assignment gives it the source's sizes.
    Matrix() = default;
    Matrix(int32_t rows, int32_t cols, double fill);
    Matrix(const Matrix&) = delete;
    Matrix(Matrix&&) = default;
    Matrix& operator=(const Matrix& source);

    int32_t rows() const { return rows_; }
    int32_t cols() const { return cols_; }
    double& At(int32_t i, int32_t j);
    double At(int32_t i, int32_t j) const;

    std::unique_ptr<Matrix> operator*(const Matrix& b) const;
    std::unique_ptr<Matrix> Scale(double s) const;
    // Gauss-Jordan elimination without row exchanges; an exact zero pivot is
    // replaced by 1e-8, so the result is finite but not always the inverse.
    std::unique_ptr<Matrix> Inverse() const;

private:
    void Allocate(int32_t rows, int32_t cols, double fill);
    double* Row(int32_t i) { return data_.get() + int64_t(i) * cols_; }
    const double* Row(int32_t i) const { return data_.get() + int64_t(i) * cols_; }

    int32_t rows_ = 0;
    int32_t cols_ = 0;
    std::unique_ptr<double[]> data_;
};

}  // namespace norvanta
