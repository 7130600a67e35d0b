#include "tools/networks/network_trainer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace networks {

namespace {

float logistic(float v) { return 1.0f / (1.0f + std::exp(-v)); }

// Adam state of one parameter vector.
struct Param {
  std::vector<float> w, g, m, v;
  explicit Param(size_t n) : w(n, 0.0f), g(n, 0.0f), m(n, 0.0f), v(n, 0.0f) {}
  void step(float rate, float l2, int t) {
    const float b1 = 0.9f, b2 = 0.999f;
    const float c1 = 1.0f - std::pow(b1, float(t)), c2 = 1.0f - std::pow(b2, float(t));
    for (size_t i = 0; i < w.size(); ++i) {
      const float grad = g[i] + l2 * w[i];
      m[i] = b1 * m[i] + (1 - b1) * grad;
      v[i] = b2 * v[i] + (1 - b2) * grad * grad;
      w[i] -= rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + 1e-8f);
      g[i] = 0.0f;
    }
  }
};

}  // namespace

unsigned char* Dataset::newSample() {
  if (blocks.empty() || blocks.back().size() == kBlockSamples * size_t(inputs)) blocks.emplace_back();
  std::vector<unsigned char>& block = blocks.back();
  block.resize(block.size() + size_t(inputs));
  return &block[block.size() - size_t(inputs)];
}

void Dataset::add(const float* unit, float target) {
  unsigned char* x = newSample();
  for (int i = 0; i < inputs; ++i) x[i] = static_cast<unsigned char>(std::clamp(int(std::lround(unit[i] * 255.0f)), 0, 255));
  y.push_back(target);
}

void Dataset::append(const Dataset& other) {
  for (size_t i = 0; i < other.size(); ++i) {
    std::copy_n(other.sample(i), size_t(inputs), newSample());
    y.push_back(other.y[i]);
  }
}

void Dataset::clear() {
  blocks.clear();
  blocks.shrink_to_fit();
  y.clear();
  y.shrink_to_fit();
}

float trainNetwork(const Dataset& data, const TrainOptions& o, velmora::NeuralNetwork3* net) {
  const int n = data.inputs, h = o.hidden;
  std::mt19937 rng(o.seed);
  std::normal_distribution<float> init(0.0f, 1.0f);
  // w1[j * n + i] input i -> hidden j; b1[j] hidden bias weight (net = -b1 + ...);
  // w2[j] hidden j -> output; b2 output bias weight.
  Param w1{size_t(n) * size_t(h)}, b1{size_t(h)}, w2{size_t(h)}, b2{1};
  const float scale1 = 1.0f / std::sqrt(float(n));
  for (float& w : w1.w) w = init(rng) * scale1;
  for (float& w : w2.w) w = init(rng) * 0.5f;
  // Inputs are grey / 255 around one half: start every hidden unit centred.
  for (int j = 0; j < h; ++j) {
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += w1.w[size_t(j) * size_t(n) + size_t(i)];
    b1.w[size_t(j)] = 0.5f * sum;
  }
  std::vector<size_t> order(data.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::vector<float> in(static_cast<size_t>(n)), hid(static_cast<size_t>(h));
  float loss = 0;
  int t = 0;
  for (int epoch = 0; epoch < o.epochs; ++epoch) {
    std::shuffle(order.begin(), order.end(), rng);
    loss = 0;
    const float rate = o.rate * (epoch >= o.epochs * 2 / 3 ? 0.3f : 1.0f);
    for (size_t start = 0; start < order.size(); start += size_t(o.batch)) {
      const size_t end = std::min(order.size(), start + size_t(o.batch));
      for (size_t k = start; k < end; ++k) {
        const size_t s = order[k];
        const unsigned char* x = data.sample(s);
        for (int i = 0; i < n; ++i) in[size_t(i)] = float(x[i]) / 255.0f;
        float net2 = -b2.w[0];
        for (int j = 0; j < h; ++j) {
          const float* row = &w1.w[size_t(j) * size_t(n)];
          float a = -b1.w[size_t(j)];
          for (int i = 0; i < n; ++i) a += row[i] * in[size_t(i)];
          hid[size_t(j)] = logistic(a);
          net2 += hid[size_t(j)] * w2.w[size_t(j)];
        }
        const float out = std::clamp(logistic(net2), 1e-6f, 1.0f - 1e-6f);
        const float target = data.y[s];
        loss += -(target * std::log(out) + (1 - target) * std::log(1 - out));
        const float d2 = (out - target) / float(end - start);
        b2.g[0] -= d2;
        for (int j = 0; j < h; ++j) {
          w2.g[size_t(j)] += d2 * hid[size_t(j)];
          const float d1 = d2 * w2.w[size_t(j)] * hid[size_t(j)] * (1 - hid[size_t(j)]);
          b1.g[size_t(j)] -= d1;
          float* grow = &w1.g[size_t(j) * size_t(n)];
          for (int i = 0; i < n; ++i) grow[i] += d1 * in[size_t(i)];
        }
      }
      ++t;
      w1.step(rate, o.l2, t);
      b1.step(rate, 0, t);
      w2.step(rate, 0, t);
      b2.step(rate, 0, t);
    }
    loss /= float(data.size());
  }
  net->Initialize(n, h, 1);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < n; ++i) net->hiddenLayer.weights[size_t(j) * size_t(n) + size_t(i)] = w1.w[size_t(j) * size_t(n) + size_t(i)];
    net->inputLayer.biasWeights[j] = b1.w[size_t(j)];
    net->outputLayer.weights[j] = w2.w[size_t(j)];
  }
  net->hiddenLayer.biasWeights[0] = b2.w[0];
  net->weightsReady = true;
  return loss;
}

float evaluate(velmora::NeuralNetwork3* net, const float* inputs, int count) {
  for (int i = 0; i < count; ++i) net->SetInput(i, inputs[i]);
  net->FeedForward();
  return net->GetOutput(0);
}

float evaluate(velmora::NeuralNetwork3* net, const Dataset& data, size_t index) {
  const unsigned char* x = data.sample(index);
  for (int i = 0; i < data.inputs; ++i) net->SetInput(i, float(x[i]) / 255.0f);
  net->FeedForward();
  return net->GetOutput(0);
}

}  // namespace networks
